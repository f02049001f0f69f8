Function F(ByVal n As Long) As Long
If n < 2 Then F = 1 Else F = n * F(n - 1)
End Function
Sub Main
Print F(6) Mod 7, Mid$("abcdef", 2, 3), &HFF
End Sub
