' Assertions over the language itself: operators, Null, syntax forms, subtypes, arrays and errors.
' Each ok(condition, message) that does not hold is reported with its message.
Option Explicit

Dim x, y, s, i, j, v, a, b

' The operator table, tightest first: ^, sign, * /, \, Mod, + -, &, comparisons, Not, And, Or, Xor,
' Eqv, Imp.
x = -3 ^ 2
Call ok(x = 9, "-3 ^ 2 = " & x)
x = 2 ^ 3 ^ 2
Call ok(x = 64, "2 ^ 3 ^ 2 = " & x)
x = -2 ^ 3
Call ok(x = -8, "-2 ^ 3 = " & x)
Call ok(2 * 3 ^ 2 = 18, "2 * 3 ^ 2")
Call ok(2 ^ -1 = 0.5, "2 ^ -1")
Call ok(7 \ 2 * 2 = 1, "7 \ 2 * 2 = " & (7 \ 2 * 2))
Call ok(7 Mod 4 \ 2 = 1, "7 Mod 4 \ 2 = " & (7 Mod 4 \ 2))
Call ok(1 + 7 Mod 4 = 4, "1 + 7 Mod 4 = " & (1 + 7 Mod 4))
Call ok(10 - 2 - 3 = 5, "10 - 2 - 3")
Call ok(8 / 2 / 2 = 2, "8 / 2 / 2")
Call ok(1 + 2 & 3 + 4 = "37", "1 + 2 & 3 + 4 = " & (1 + 2 & 3 + 4))
Call ok("a" & 1 = "a1", """a"" & 1 = ""a1""")
Call ok(1 < 2 = True, "1 < 2 = True")
Call ok(Not 1 = 2, "Not 1 = 2")
Call ok((Not 0 And 0) = 0, "Not 0 And 0 = " & (Not 0 And 0))
Call ok(True Or False And False, "True Or False And False")
Call ok(Not (True Xor True Or True), "True Xor True Or True")
Call ok(True Eqv False Xor True, "True Eqv False Xor True")
Call ok(False Imp False Eqv True, "False Imp False Eqv True")
Call ok(3 => 2 And 2 =< 2, "=> and =<")

' Null is an unknown truth value.
Call ok(Null Or True, "Null Or True")
Call ok(IsNull(Null Or False), "Null Or False")
Call ok(Not (Null And False), "Null And False")
Call ok(IsNull(Null And True), "Null And True")
Call ok(IsNull(Null Xor False), "Null Xor False")
Call ok(IsNull(True Eqv Null), "True Eqv Null")
Call ok(False Imp Null, "False Imp Null")
Call ok(Null Imp True, "Null Imp True")
Call ok(IsNull(True Imp Null), "True Imp Null")
Call ok(IsNull(Null Imp False), "Null Imp False")
Call ok(IsNull(Not Null), "Not Null")
Call ok(IsNull(Null + 1), "Null + 1")
Call ok(IsNull(Null = Null), "Null = Null")
Call ok(Null & "a" = "a", "Null & ""a""")
If Null Then
    Call ok(False, "If Null took the Then branch")
Else
    x = 1
End If
Call ok(x = 1, "If Null takes the Else branch")

' Whole-number arithmetic keeps the smallest type that holds the result.
Call ok(TypeName(1 + 1) = "Integer", "1 + 1 is " & TypeName(1 + 1))
Call ok(TypeName(32767 + 1) = "Long", "32767 + 1 is " & TypeName(32767 + 1))
Call ok(TypeName(2147483647 + 1) = "Double", "2147483647 + 1 is " & TypeName(2147483647 + 1))
Call ok(TypeName(7 / 7) = "Double", "7 / 7 is " & TypeName(7 / 7))
Call ok(&hFFFF = -1, "&hFFFF = " & &hFFFF)
Call ok(&h8000 = -32768, "&h8000 = " & &h8000)
Call ok(&hFFFF& = 65535, "&hFFFF& = " & &hFFFF&)
Call ok(&o777 = 511, "&o777")
Call ok(5.5 Mod 2 = 0, "5.5 Mod 2 rounds first")
Call ok(-7 \ 2 = -3, "-7 \ 2")

' Byte and Single.
x = CByte(200)
Call ok(TypeName(x) = "Byte" And VarType(x) = vbByte, "CByte: " & TypeName(x))
Call ok(TypeName(x + CByte(55)) = "Byte", "Byte + Byte: " & TypeName(x + CByte(55)))
Call ok(TypeName(x + CByte(56)) = "Integer", "Byte + Byte past 255: " & TypeName(x + CByte(56)))
Call ok(CByte(True) = 255, "CByte(True) = " & CByte(True))
x = CSng(0.5)
Call ok(TypeName(x) = "Single" And VarType(x) = vbSingle, "CSng: " & TypeName(x))
Call ok(TypeName(x * 2) = "Single", "Single * Integer: " & TypeName(x * 2))
Call ok(TypeName(x * 100000) = "Double", "Single * Long: " & TypeName(x * 100000))
Call ok(TypeName(x + 0.5) = "Double", "Single + Double: " & TypeName(x + 0.5))
Call ok(CStr(CSng(1) / 3) = "0.3333333", "CSng(1) / 3 = " & CSng(1) / 3)

' Syntax forms.
x = 0
If True Then x = 1 End If
Call ok(x = 1, "one-line If ... End If")
If False Then x = 2 Else x = 3 End If
Call ok(x = 3, "one-line If ... Else ... End If")
If True Then x = 4 : End If
Call ok(x = 4, "one-line If ... : End If")
Function Twice(n) Twice = n * 2 End Function
Call ok(Twice(4) = 8, "one-line Function")
Sub SetX(n) : x = n : End Sub
SetX 5
Call ok(x = 5, "one-line Sub")
Dim hi
hi = "there"
s = "x" &hi
Call ok(s = "xthere", """x"" &hi = " & s)
Call ok((Twice)(3) = 6, "(Twice)(3)")
call (((SetX))) (6)
Call ok(x = 6, "call (((SetX))) (6)")
x = 1 + _
    2
Call ok(x = 3, "line continuation")
x = 1 : y = 2 : Call ok(x + y = 3, "statements joined by colons")

' Procedures: ByRef by default, ByVal on request, (x) passes a copy.
Sub Bump(n)
    n = n + 1
End Sub
Sub BumpByVal(ByVal n)
    n = n + 1
End Sub
x = 1
Bump x
Call ok(x = 2, "ByRef: " & x)
BumpByVal x
Call ok(x = 2, "ByVal: " & x)
Bump (x)
Call ok(x = 2, "(x) is a copy: " & x)
Call Bump(x)
Call ok(x = 3, "Call Bump(x): " & x)
Function Fact(n)
    If n <= 1 Then
        Fact = 1
    Else
        Fact = n * Fact(n - 1)
    End If
End Function
Call ok(Fact(10) = 3628800, "recursion: " & Fact(10))
Function NoResult()
End Function
Call ok(IsEmpty(NoResult()), "a Function that sets nothing gives Empty")

' Loops.
s = ""
For i = 10 To 1 Step -3
    s = s & i & " "
Next
Call ok(s = "10 7 4 1 ", "For Step -3: " & s)
For i = 1 To 3
Next
Call ok(i = 4, "the counter after the loop: " & i)
i = 0
Do While i < 5
    i = i + 2
Loop
Call ok(i = 6, "Do While: " & i)
i = 0
Do
    i = i + 1
    If i = 3 Then Exit Do
Loop
Call ok(i = 3, "Exit Do: " & i)
i = 0
While i < 4
    i = i + 1
Wend
Call ok(i = 4, "While ... Wend: " & i)
Select Case 3
Case 1, 2
    s = "low"
Case 3, 4
    s = "high"
Case Else
    s = "other"
End Select
Call ok(s = "high", "Select Case: " & s)

' Arrays: column-major, For Each visits the first index fastest.
Dim m(1, 2)
For i = 0 To 1
    For j = 0 To 2
        m(i, j) = i & j
    Next
Next
s = ""
For Each v In m
    s = s & v & " "
Next
Call ok(s = "00 10 01 11 02 12 ", "For Each over a 2-D array: " & s)
ReDim a(1, 1)
a(1, 1) = 5
ReDim Preserve a(1, 3)
Call ok(a(1, 1) = 5 And UBound(a, 2) = 3, "ReDim Preserve keeps elements")
Dim e()
Call ok(IsArray(e), "Dim e() is an array")
Call ok(TypeName(e) = "Variant()", "TypeName of Dim e(): " & TypeName(e))
ReDim e(2)
e(2) = "z"
Call ok(UBound(e) = 2 And e(2) = "z", "ReDim of Dim e()")
a = Array(1, 2)
b = a
b(0) = 9
Call ok(a(0) = 1, "arrays are copied on assignment")
Call ok(Split("a b c")(1) = "b", "indexing a function's result")

' Errors.
Sub TestErrors
    On Error Resume Next
    Dim z
    z = 1 / 0
    Call ok(Err.Number = 11, "1 / 0: Err.Number = " & Err.Number)
    Call ok(Err.Source = "VBScript runtime error", "Err.Source = " & Err.Source)
    Err.Clear
    Call ok(Err.Number = 0 And Err.Source = "", "Err.Clear")
    z = Len()
    Call ok(Err.Number = 450, "Len(): Err.Number = " & Err.Number)
    Err.Clear
    z = Mid("abc")
    Call ok(Err.Number = 450, "Mid(""abc""): Err.Number = " & Err.Number)
    Err.Clear
    Err.Raise 1000, "mine", "my text", "help.chm", 7
    Call ok(Err.Number = 1000, "Err.Raise number: " & Err.Number)
    Call ok(Err.Source = "mine", "Err.Raise source: " & Err.Source)
    Call ok(Err.Description = "my text", "Err.Raise description: " & Err.Description)
    Call ok(Err.HelpFile = "help.chm", "Err.Raise help file: " & Err.HelpFile)
    Call ok(Err.HelpContext = 7, "Err.Raise help context: " & Err.HelpContext)
    Err.Clear
    Err.Raise &h8000
    Call ok(Err.Number = -32768, "Err.Raise &h8000: " & Err.Number)
    Err.Clear
    Err.Raise vbObjectError + 1
    Call ok(Err.Number = vbObjectError + 1, "Err.Raise vbObjectError + 1: " & Err.Number)
    Err.Clear
    Err.Raise 9
    Call ok(Err.Description = "Subscript out of range", "a known number's description: " & Err.Description)
    Err.Clear
    Err.Raise 0
    Call ok(Err.Number = 5, "Err.Raise 0: " & Err.Number)
    Err.Clear
    z = CInt(40000)
    Call ok(Err.Number = 6, "CInt(40000): " & Err.Number)
    Err.Clear
    z = "a" * 2
    Call ok(Err.Number = 13, """a"" * 2: " & Err.Number)
    Err.Clear
    z = CByte(-1)
    Call ok(Err.Number = 6, "CByte(-1): " & Err.Number)
End Sub
Call TestErrors

' "><" is another spelling of "<>", beside the other two-character comparisons.
Call ok((1 >< 2) = True And (1 >< 1) = False, "1 >< 2, 1 >< 1")
Call ok("a"><"b", """a""><""b"" without blanks")
Call ok(2 >< -2, "2 >< -2")
Call ok(IsNull(Null >< 1), "Null >< 1")
Call ok(("a" & 1 >< "a1") = False, """a"" & 1 >< ""a1"" compares after joining")
Call ok(1 <> 2 And 1 <= 1 And 1 >= 1 And 1 =< 1 And 1 => 1 And 1 >< 2, "the two-character comparisons")
x = 0
If 3 >< 4 Then x = 1
Call ok(x = 1, "If 3 >< 4")

' "Then :" makes a one-line If whose statements follow the colon, possibly none; only a line end
' right after Then opens a block.
x = 0 : y = 0
If False Then : x = 1
y = 2
Call ok(x = 0 And y = 2, "If False Then : x = 1 ends with its line: " & x & " " & y)
If True Then : x = 3 : y = 4
Call ok(x = 3 And y = 4, "If True Then : x = 3 : y = 4: " & x & " " & y)
If False Then : x = 5 Else x = 6
Call ok(x = 6, "If False Then : x = 5 Else x = 6: " & x)
if false then :
x = 7
Call ok(x = 7, "if false then : on a line of its own: " & x)
If True Then : Else x = 8
Call ok(x = 7, "If True Then : Else x = 8: " & x)
If False Then : x = 9 : End If
Call ok(x = 7, "If False Then : x = 9 : End If on one line: " & x)
If True Then
: x = 10
End If
Call ok(x = 10, "a block whose first line begins with a colon: " & x)
If False Then
ElseIf True Then : x = 11
Else : x = 12
End If
Call ok(x = 11, "ElseIf ... Then : inside a block If: " & x)
' Without the colon the If ends with its line too.
y = 0
If False Then x = 13
y = 14
Call ok(x = 11 And y = 14, "a single-line If ends at the line end: " & x & " " & y)

' The strings "#TRUE#" and "#FALSE#", in any case, convert to Boolean.
Call ok(CBool("#TRUE#") = True And CBool("#FALSE#") = False, "CBool of ""#TRUE#"" and ""#FALSE#""")
Call ok(CBool("#true#") And Not CBool("#False#"), "CBool of ""#true#"" and ""#False#""")
x = 0
If "#TRUE#" Then x = 1
Call ok(x = 1, "If ""#TRUE#""")
If "#false#" Then x = 2
Call ok(x = 1, "If ""#false#""")
s = "#True#"
i = 0
Do While s
    i = i + 1
    If i = 3 Then s = "#FALSE#"
Loop
Call ok(i = 3, "Do While over ""#True#"" until ""#FALSE#"": " & i)
' Not reads such text as that Boolean, in a condition or any other expression; a number keeps its
' bitwise Not, and other text is a type mismatch.
x = 0
If Not "#FALSE#" Then x = 1
Call ok(x = 1, "If Not ""#FALSE#"" took the Else branch")
If Not "#true#" Then x = 2 Else x = 3
Call ok(x = 3, "If Not ""#true#"" took the Then branch")
s = "#False#"
i = 0
Do Until Not s
    i = i + 1
Loop
Call ok(i = 0, "Do Until Not ""#False#"" ran its body: " & i)
If Not 1 Then x = 4
Call ok(x = 4, "If Not 1 (that is -2) took the Else branch")
v = Not "#FALSE#"
Call ok(TypeName(v) = "Boolean" And v, "v = Not ""#FALSE#"": " & TypeName(v) & " " & v)
if (not "#FALSE#") then x = 5
Call ok(x = 5, "if (not ""#FALSE#"") took the Else branch")
Sub NotOfText
    On Error Resume Next
    Dim z
    z = Not "no"
    Call ok(Err.Number = 13, "z = Not ""no"": Err.Number = " & Err.Number)
End Sub
Call NotOfText

' "rem" after a dot is a member; anywhere else it starts a comment.
x = Host.rem
Call ok(x = 0, "Host.rem: " & x)
x = Host.Rem(1, 2)
Call ok(x = 2, "Host.Rem(1, 2): " & x)
Call Host.rem(1)
Host.rem 1, 2, 3
x = Host.rem rem a comment after the member
Call ok(x = 0, "Host.rem rem ...: " & x)
x = 1 rem note
Call ok(x = 1, "x = 1 rem note: " & x)
x = 2 : rem note
Call ok(x = 2, "x = 2 : rem note: " & x)
x = 3 : REM x = 4
Call ok(x = 3, "x = 3 : REM x = 4: " & x)
Rem x = 5
Call ok(x = 3, "Rem x = 5 on its own line: " & x)
Dim remark
remark = 6
Call ok(remark = 6, "a name that begins with rem: " & remark)

' A procedure defined again: the later definition stands, from the start of the script.
Call ok(Defined() = "second", "a call before either definition: " & Defined())
Function Defined()
    Defined = "first"
End Function
Call ok(Defined() = "second", "a call between the definitions: " & Defined())
Function Defined()
    Defined = "second"
End Function
Call ok(Defined() = "second", "a call after the definitions: " & Defined())
Sub Note(v) : s = "first " & v : End Sub
Sub Note(v, w) : s = "second " & v & w : End Sub
Note 1, 2
Call ok(s = "second 12", "the later Sub and its parameters: " & s)

' "Property" names a variable; only Property Get, Let and Set open a block, which panels refuse.
Dim Property
Property = True
Call ok(Property = True, "Property = True: " & Property)
s = ""
For property = 1 To 2
    s = s & property
Next
Call ok(s = "12" And Property = 3, "For property = 1 To 2: " & s & " " & Property)

' Reading or writing an element that does not exist is Subscript out of range, whichever way it
' is reached.
Dim none(), grown
Function Regrow()
    grown = Array(0)
    Regrow = 3
End Function
Sub MissingElements
    On Error Resume Next
    Dim z, local()
    z = none()
    Call ok(Err.Number = 9, "z = none() of Dim none(): " & Err.Number)
    Err.Clear
    Call none()
    Call ok(Err.Number = 9, "Call none(): " & Err.Number)
    Err.Clear
    z = Len(none())
    Call ok(Err.Number = 9, "Len(none()): " & Err.Number)
    Err.Clear
    none() = 1
    Call ok(Err.Number = 9, "none() = 1: " & Err.Number)
    Err.Clear
    z = local()
    Call ok(Err.Number = 9, "z = local() of a local Dim local(): " & Err.Number)
    Err.Clear
    z = Array(none)(0)()
    Call ok(Err.Number = 9, "Array(none)(0)(): " & Err.Number)
    Err.Clear
    grown = Array(1, 2, 3, 4)
    grown(Regrow()) = 5
    Call ok(Err.Number = 9 And UBound(grown) = 0, "an index whose code shrank the array: " & Err.Number)
End Sub
Call MissingElements


' ReDim in a procedure resizes the script's array of that name and makes a local only of a name
' that is neither; Erase leaves a dynamic array an array without elements; an array element passed
' ByRef has its indices evaluated once.
Dim shared(), calls
ReDim shared(1)
shared(1) = "kept"
Sub GrowShared
    ReDim Preserve shared(3)
    shared(3) = "new"
    ReDim own(2)
    own(2) = 1
End Sub
Call GrowShared
Call ok(UBound(shared) = 3, "ReDim Preserve of the script's array in a Sub gave it " & UBound(shared))
Call ok(shared(1) = "kept" And shared(3) = "new", "ReDim Preserve in a Sub: " & shared(1) & " " & shared(3))
Sub EraseShared
    On Error Resume Next
    Erase shared
    Call ok(IsArray(shared), "an erased dynamic array is " & TypeName(shared))
    x = UBound(shared)
    Call ok(Err.Number = 9, "UBound of an erased array: " & Err.Number)
End Sub
Call EraseShared
ReDim shared(3)
Call ok(UBound(shared) = 3, "ReDim after Erase gave " & UBound(shared))
Function NextIndex()
    calls = calls + 1
    NextIndex = calls
End Function
Sub SetToNine(n)
    n = 9
End Sub
calls = 0
SetToNine shared(NextIndex())
Call ok(calls = 1, "the index of a ByRef element was evaluated " & calls & " times")
Call ok(shared(1) = 9 And IsEmpty(shared(2)), "a ByRef element wrote back to " & shared(1) & "/" & shared(2))

Call done()
