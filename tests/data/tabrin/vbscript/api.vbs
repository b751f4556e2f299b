' Assertions over the built-in functions and constants.
' Each ok(condition, message) that does not hold is reported with its message.
Option Explicit

Dim x, s, a, r1, r2, r3

' Constants.
Call ok(vbOKOnly = 0 And vbOKCancel = 1 And vbAbortRetryIgnore = 2, "MsgBox button constants")
Call ok(vbYesNoCancel = 3 And vbYesNo = 4 And vbRetryCancel = 5, "MsgBox button constants")
Call ok(vbCritical = 16 And vbQuestion = 32 And vbExclamation = 48 And vbInformation = 64, "MsgBox icons")
Call ok(vbDefaultButton1 = 0 And vbDefaultButton2 = 256 And vbDefaultButton3 = 512 And vbDefaultButton4 = 768, _
    "MsgBox default buttons")
Call ok(vbApplicationModal = 0 And vbSystemModal = 4096, "MsgBox modality")
Call ok(vbOK = 1 And vbCancel = 2 And vbAbort = 3 And vbRetry = 4 And vbIgnore = 5 And vbYes = 6 And vbNo = 7, _
    "MsgBox results")
Call ok(vbBlack = 0 And vbRed = 255 And vbGreen = 65280 And vbYellow = 65535, "colours")
Call ok(vbBlue = 16711680 And vbMagenta = 16711935 And vbCyan = 16776960 And vbWhite = 16777215, "colours")
Call ok(TypeName(vbWhite) = "Long", "TypeName(vbWhite) = " & TypeName(vbWhite))
Call ok(vbFormFeed = Chr(12) And vbVerticalTab = Chr(11), "vbFormFeed, vbVerticalTab")
Call ok(vbCrLf = Chr(13) & Chr(10) And vbTab = Chr(9) And Len(vbNullChar) = 1, "line and tab constants")
Call ok(vbEmpty = 0 And vbNull = 1 And vbInteger = 2 And vbLong = 3 And vbSingle = 4 And vbDouble = 5, "VarType constants")
Call ok(vbCurrency = 6 And vbDate = 7 And vbString = 8 And vbObject = 9 And vbError = 10 And vbBoolean = 11, _
    "VarType constants")
Call ok(vbVariant = 12 And vbDataObject = 13 And vbDecimal = 14 And vbByte = 17 And vbArray = 8192, _
    "VarType constants")
Call ok(vbUseSystem = 0 And vbFirstJan1 = 1 And vbFirstFourDays = 2 And vbFirstFullWeek = 3, "week constants")
Call ok(vbBinaryCompare = 0 And vbTextCompare = 1 And vbDatabaseCompare = 2, "compare constants")
Call ok(vbSunday = 1 And vbSaturday = 7 And vbUseSystemDayOfWeek = 0, "day constants")
Call ok(vbObjectError = -2147221504, "vbObjectError = " & vbObjectError)
MsgBox "x", vbYesNo + vbQuestion, "title"
MsgBox "x", , "title"

' RGB.
Call ok(RGB(1, 2, 3) = 197121, "RGB(1, 2, 3) = " & RGB(1, 2, 3))
Call ok(RGB(255, 0, 0) = vbRed And RGB(0, 0, 255) = vbBlue, "RGB matches the colour constants")
Call ok(RGB(300, 0, 0) = 255, "RGB clips parts above 255: " & RGB(300, 0, 0))
Call ok(TypeName(RGB(0, 0, 0)) = "Long", "TypeName(RGB(0, 0, 0)) = " & TypeName(RGB(0, 0, 0)))

' Omitted arguments take their defaults.
Call ok(FormatNumber(-1,,,-1) = "(1.00)", "FormatNumber(-1,,,-1) = " & FormatNumber(-1,,,-1))
Call ok(FormatNumber(0.5,,0) = ".50", "FormatNumber(0.5,,0) = " & FormatNumber(0.5,,0))
Call ok(FormatNumber(1234.5,,,,0) = "1234.50", "FormatNumber(1234.5,,,,0) = " & FormatNumber(1234.5,,,,0))
Call ok(Replace("aXbXc", "X", "-", , 1) = "a-bXc", "Replace with an omitted start")

' String functions.
Call ok(InStr("hello", "l") = 3, "InStr")
Call ok(InStr(4, "hello", "l") = 4, "InStr with a start")
Call ok(InStr(1, "HeLLo", "ll", vbTextCompare) = 3, "InStr text compare")
Call ok(InStr(20, "abcdef", "", 0) = 0, "InStr(20, ""abcdef"", """", 0) = " & InStr(20, "abcdef", "", 0))
Call ok(InStr(2, "abc", "") = 2, "InStr of """" gives the start")
Call ok(InStr("", "a") = 0, "InStr in """"")
Call ok(IsNull(InStr("abc", Null)), "InStr(""abc"", Null)")
Call ok(IsNull(InStr(Null, "abc")), "InStr(Null, ""abc"")")
Call ok(InStrRev("hello", "l") = 4, "InStrRev")
Call ok(InStrRev("", "", 3, 0) = 0, "InStrRev("""", """", 3, 0) = " & InStrRev("", "", 3, 0))
Call ok(InStrRev("abcabc", "b", 4) = 2, "InStrRev with a start")
Call ok(IsNull(Mid(Null, 1)), "Mid(Null, 1)")
Call ok(Mid("hello", 2, 3) = "ell" And Mid("hello", 9) = "", "Mid")
Call ok(Left("hello", 2) = "he" And Right("hello", 3) = "llo", "Left, Right")
Call ok(Replace("a-b-c", "-", "+", 3) = "b+c", "Replace starts its result at start")
Call ok(Replace("aBcb", "b", "x", 1, -1, vbTextCompare) = "axcx", "Replace text compare")
Call ok(UBound(Split("a,b,c", ",")) = 2, "Split")
Call ok(UBound(Split("a,b,c", ",", 2)) = 1, "Split with a limit")
Call ok(UBound(Split("")) = -1, "Split("""")")
Call ok(Join(Split("aXbxc", "x", -1, vbTextCompare), "-") = "a-b-c", "Split text compare")
Call ok(StrComp("a", "A", vbTextCompare) = 0 And StrComp("a", "A") = 1, "StrComp")
Call ok(IsNull(StrComp(Null, "a")), "StrComp with Null")
Call ok(LCase("ABC") = "abc" And UCase("abc") = "ABC", "LCase, UCase")
Call ok(Trim("  a  ") = "a" And LTrim(" a ") = "a " And RTrim(" a ") = " a", "Trim")
Call ok(StrReverse("abc") = "cba", "StrReverse")
Call ok(Space(2) = "  " And String(3, "xy") = "xxx", "Space, String")
Call ok(Asc("A") = 65 And Chr(66) = "B", "Asc, Chr")
Call ok(Len("hello") = 5 And Len(1234) = 4, "Len")

Sub TestNullAndModes
    On Error Resume Next
    Dim z
    z = InStr(1, "abc", "b", 3)
    Call ok(Err.Number = 5, "InStr with compare 3: " & Err.Number)
    Err.Clear
    z = InStr(1, "abc", "b", Null)
    Call ok(Err.Number = 94, "InStr with compare Null: " & Err.Number)
    Err.Clear
    z = InStr(Null, "abc", "b")
    Call ok(Err.Number = 94, "InStr with start Null: " & Err.Number)
    Err.Clear
    z = InStrRev("abc", "b", -1, 3)
    Call ok(Err.Number = 5, "InStrRev with compare 3: " & Err.Number)
    Err.Clear
    z = InStrRev("abc", "b", Null)
    Call ok(Err.Number = 94, "InStrRev with start Null: " & Err.Number)
    Err.Clear
    z = Mid("abc", Null)
    Call ok(Err.Number = 94, "Mid with start Null: " & Err.Number)
    Err.Clear
    z = Mid("abc", 0)
    Call ok(Err.Number = 5, "Mid with start 0: " & Err.Number)
    Err.Clear
    z = Split(Null)
    Call ok(Err.Number = 94, "Split(Null): " & Err.Number)
    Err.Clear
    z = Split("a,b", ",", -1, 3)
    Call ok(Err.Number = 5, "Split with compare 3: " & Err.Number)
    Err.Clear
    z = Replace(Null, "a", "b")
    Call ok(Err.Number = 94, "Replace(Null, ...): " & Err.Number)
    Err.Clear
    z = Replace("abc", "b", "x", 1, -1, 3)
    Call ok(Err.Number = 5, "Replace with compare 3: " & Err.Number)
    Err.Clear
    z = Weekday(#1/7/2024#, 8)
    Call ok(Err.Number = 5, "Weekday with first day 8: " & Err.Number)
    Err.Clear
    z = Weekday(#1/7/2024#, Null)
    Call ok(Err.Number = 94, "Weekday with first day Null: " & Err.Number)
    Err.Clear
    z = MonthName(Null)
    Call ok(Err.Number = 94, "MonthName(Null): " & Err.Number)
    Err.Clear
    z = MonthName(13)
    Call ok(Err.Number = 5, "MonthName(13): " & Err.Number)
    Err.Clear
    z = Sgn(Null)
    Call ok(Err.Number = 94, "Sgn(Null): " & Err.Number)
    Err.Clear
    z = FormatNumber(Null)
    Call ok(Err.Number = 13, "FormatNumber(Null): " & Err.Number)
    Err.Clear
    z = FormatCurrency(Null)
    Call ok(Err.Number = 13, "FormatCurrency(Null): " & Err.Number)
    Err.Clear
    z = FormatPercent(Null)
    Call ok(Err.Number = 13, "FormatPercent(Null): " & Err.Number)
    Err.Clear
    z = FormatNumber()
    Call ok(Err.Number = 450, "FormatNumber(): " & Err.Number)
    Err.Clear
    z = RGB(-1, 0, 0)
    Call ok(Err.Number = 5, "RGB(-1, 0, 0): " & Err.Number)
    Err.Clear
    z = CSng(1E+39)
    Call ok(Err.Number = 6, "CSng(1E+39): " & Err.Number)
End Sub
Call TestNullAndModes

' Conversions and subtypes.
Call ok(CInt(2.5) = 2 And CInt(3.5) = 4, "CInt rounds half to even")
Call ok(TypeName(CByte(1)) = "Byte" And VarType(CByte(1)) = 17, "CByte")
Call ok(CByte(True) = 255, "CByte(True) = " & CByte(True))
Call ok(TypeName(CSng(1)) = "Single" And VarType(CSng(1)) = 4, "CSng")
Call ok(CSng(1.1) <> 1.1, "CSng keeps single precision")
Call ok(CStr(CSng(1.1)) = "1.1", "CStr(CSng(1.1)) = " & CStr(CSng(1.1)))
Call ok(CDate("1") = #12/31/1899#, "CDate(""1"") = " & CDate("1"))
Call ok(TypeName(Round(True)) = "Boolean" And Round(True), "Round(True) is " & TypeName(Round(True)))
Call ok(Round(2.5) = 2 And Round(3.5) = 4 And Round(2.567, 2) = 2.57, "Round")
Call ok(TypeName(Round(CSng(1.5))) = "Single", "Round of a Single")
Call ok(Int(-2.5) = -3 And Fix(-2.5) = -2, "Int, Fix")
Call ok(Hex(255) = "FF" And Hex(-1) = "FFFF" And Oct(8) = "10", "Hex, Oct")
Call ok(Abs(-3) = 3 And Sgn(-0.5) = -1 And Sqr(16) = 4, "Abs, Sgn, Sqr")
Call ok(TypeName(Abs(CByte(3))) = "Byte", "Abs keeps a Byte")
Call ok(IsNumeric("12.5") And Not IsNumeric("12a"), "IsNumeric")
Call ok(TypeName(Timer) = "Single", "Timer is a Single")

' Rnd: a fixed sequence from the start, Rnd(0) repeats the last number, Rnd(negative) reseeds.
r1 = Rnd
r2 = Rnd
Call ok(CStr(r1) = "0.7055475", "the first Rnd = " & r1)
Call ok(CStr(r2) = "0.533424", "the second Rnd = " & r2)
Call ok(Rnd(0) = r2, "Rnd(0) repeats the last number")
Call ok(TypeName(r1) = "Single", "Rnd gives a Single")
r1 = Rnd(-1)
Call ok(CStr(r1) = "0.224007", "Rnd(-1) = " & r1)
Call ok(Rnd(-1) = r1, "Rnd(-1) gives the same number again")
r1 = Rnd(-1)
Randomize 10
r1 = Rnd
r2 = Rnd
x = Rnd(-1)
Randomize 10
Call ok(Rnd = r1 And Rnd = r2, "Rnd(-1) then Randomize with the same seed repeats the sequence")
Randomize 10
r3 = Rnd
Randomize 10
Call ok(Rnd <> r3, "Randomize alone with the same seed does not repeat")
For x = 1 To 100
    r1 = Rnd
    If r1 < 0 Or r1 >= 1 Then Call ok(False, "Rnd out of range: " & r1)
Next

' Dates.
Call ok(DateSerial(2024, 13, 1) = #1/1/2025#, "DateSerial runs over")
Call ok(Weekday(#1/7/2024#) = vbSunday, "Weekday")
Call ok(Weekday(#1/7/2024#, vbMonday) = 7, "Weekday with Monday first")
Call ok(MonthName(2) = "February" And MonthName(12, True) = "Dec", "MonthName")
Call ok(DateAdd("m", 1, #1/31/2024#) = #2/29/2024#, "DateAdd to the month end")
Call ok(DateDiff("d", #1/1/2024#, #3/1/2024#) = 60, "DateDiff")

' Arrays.
a = Array(3, 1, 2)
Call ok(IsArray(a) And UBound(a) = 2 And LBound(a) = 0, "Array")
Call ok(Join(a, ",") = "3,1,2", "Join")

Call done()
