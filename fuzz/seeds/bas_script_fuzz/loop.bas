Sub Main
Dim i As Integer, s As String
For i = 1 To 10 Step 2
s = s & Chr(64 + i)
Next i
If Len(s) > 2 Then zoom "-in" Else Print s
End Sub
