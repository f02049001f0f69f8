Sub Main
Dim p() As FPoint2d
Dim n As Integer
n = NG_Grow(p)
ReDim Preserve p(3)
p(1).x = 2.5
Print UBound(p); p(1).x
Do While n < 5
n = n + 1
Loop
End Sub
