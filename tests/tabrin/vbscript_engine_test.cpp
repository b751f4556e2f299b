// The VBScript engine: programs whose results follow the language, its quirks, errors and limits.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <malloc.h>

#include "platform/core/address_sanitizer.h"
#include "tabrin/vbscript/engine.h"
#include "tests/support/deep_input.h"

#if ZT_ADDRESS_SANITIZER
// The sanitizer runtime's count; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using tabrin::vbscript::Engine;
using tabrin::vbscript::Value;
using zt::test::onStack;
using zt::test::repeated;

// "TypeName:text" of an expression after the code ran, or "error N@line" when something failed.
std::string run(const std::string& code, const std::string& expression)
{
    Engine engine;
    // A result is the language's, never the time limit's, which a busy machine would reach first where
    // a case runs for seconds (up to the memory cap); the limit only ends a case that never would.
    engine.setTimeout(600'000);
    if (!engine.addCode(code))
        return "error " + std::to_string(engine.lastError().number) + "@" + std::to_string(engine.lastError().line);
    Value v;
    if (!engine.eval(expression, &v))
        return "error " + std::to_string(engine.lastError().number) + "@" + std::to_string(engine.lastError().line);
    if (v.isArray())
        return "Variant()";
    return tabrin::vbscript::typeName(v) + ":" + (v.isNull() || v.isObject() ? std::string() : v.toString());
}

struct Case {
    const char* code;
    const char* expression;
    const char* expected;
};

class Language : public testing::TestWithParam<Case> {};

TEST_P(Language, GivesTheLanguagesResult)
{
    const Case& c = GetParam();
    EXPECT_EQ(run(c.code, c.expression), c.expected) << c.code << "\n=> " << c.expression;
}

const Case arithmetic[] = {
    {"", "7 \\ 2", "Integer:3"},
    {"", "-7 \\ 2", "Integer:-3"},
    {"", "7.5 \\ 2", "Long:4"},             // 7.5 rounds to 8 first (banker's)
    {"", "6.5 \\ 2", "Long:3"},             // 6.5 rounds to 6
    {"", "7 / 2", "Double:3.5"},
    {"", "-7 Mod 3", "Integer:-1"},
    {"", "7 Mod -3", "Integer:1"},
    {"", "5.5 Mod 2", "Long:0"},            // 5.5 rounds to 6
    {"", "2 ^ 10", "Double:1024"},
    {"", "-2 ^ 2", "Double:4"},             // the sign binds tighter than ^
    {"", "2 ^ 3 ^ 2", "Double:64"},
    {"", "1 + 2 * 3 - 4 / 2", "Double:5"},
    {"", "32767 + 1", "Long:32768"},        // Integer overflow widens
    {"", "2147483647 + 1", "Double:2147483648"},
    {"", "100 * 1000", "Long:100000"},
    {"", "&HFF", "Integer:255"},
    {"", "&HFFFF", "Integer:-1"},
    {"", "&HFFFF&", "Long:65535"},
    {"", "&H10000", "Long:65536"},
    {"", "&HFFFFFFFF", "Long:-1"},
    {"", "&O17", "Integer:15"},
    {"", "1E3", "Double:1000"},
    {"", "0.1 + 0.2", "Double:0.3"},
    {"", "1 / 3", "Double:0.333333333333333"},
    {"", "1E15 * 10", "Double:1E+16"},
    {"", "0.00001", "Double:1E-05"},
    {"", "True + True", "Integer:-2"},
    {"", "\"3\" + 4", "Double:7"},
    {"", "\"3\" + \"4\"", "String:34"},
    {"", "\"3\" & 4", "String:34"},
    {"", "\"3\" * \"4\"", "Double:12"},
    {"x = Empty", "x + 1", "Integer:1"},
    {"", "Empty + Empty", "Integer:0"},
    {"", "Empty & \"a\"", "String:a"},
    {"", "Null + 1", "Null:"},
    {"", "Null & \"a\"", "String:a"},
    {"", "5 And 3", "Integer:1"},
    {"", "5 Or 3", "Integer:7"},
    {"", "5 Xor 3", "Integer:6"},
    {"", "Not 0", "Integer:-1"},
    {"", "Not True", "Boolean:False"},
    {"", "True And False", "Boolean:False"},
    {"", "&H0F0 And &H30", "Integer:48"},
    {"", "&H12345678 And &HFFFF&", "Long:22136"},
    {"", "-(-32768)", "Long:32768"},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, Language, testing::ValuesIn(arithmetic));

const Case comparison[] = {
    {"", "\"abc\" < \"abd\"", "Boolean:True"},
    {"", "\"B\" < \"a\"", "Boolean:True"},  // binary compare: upper case first
    {"", "\"a\" = \"A\"", "Boolean:False"},
    {"", "StrComp(\"a\", \"A\", 1)", "Integer:0"},
    {"", "\"10\" < \"9\"", "Boolean:True"},
    {"", "10 < 9", "Boolean:False"},
    {"s = \"1\"", "s = 1", "Boolean:True"},   // a literal decides: the string is read as a number
    {"n = 1", "n = \"1\"", "Boolean:True"},   // the number is read as text
    {"s = \"1\" : n = 1", "s = n", "Boolean:False"},  // two variables: numbers come before strings
    {"s = \"1\" : n = 1", "n < s", "Boolean:True"},
    {"", "Empty = 0", "Boolean:True"},
    {"", "Empty = \"\"", "Boolean:True"},
    {"x = Null", "x = 1", "Null:"},
    {"", "1 = 1.0", "Boolean:True"},
    {"", "5 Eqv 3", "Integer:-7"},
    {"", "True = -1", "Boolean:True"},
};
INSTANTIATE_TEST_SUITE_P(Comparison, Language, testing::ValuesIn(comparison));

const Case conversions[] = {
    {"", "CInt(2.5)", "Integer:2"},
    {"", "CInt(3.5)", "Integer:4"},
    {"", "CInt(-2.5)", "Integer:-2"},
    {"", "CInt(\"12\")", "Integer:12"},
    {"", "CInt(True)", "Integer:-1"},
    {"", "CLng(2.5)", "Long:2"},
    {"", "CLng(\"&H10\")", "Long:16"},
    {"", "Round(2.5)", "Double:2"},
    {"", "Round(3.5)", "Double:4"},
    {"", "Round(-2.5)", "Double:-2"},
    {"", "Round(2.567, 2)", "Double:2.57"},
    {"", "Round(7)", "Integer:7"},
    {"", "Int(-2.5)", "Double:-3"},
    {"", "Fix(-2.5)", "Double:-2"},
    {"", "Int(7)", "Integer:7"},
    {"", "CDbl(\" 1.5 \")", "Double:1.5"},
    {"", "CStr(1.5)", "String:1.5"},
    {"", "CStr(True)", "String:True"},
    {"", "CBool(\"false\")", "Boolean:False"},
    {"", "CBool(2)", "Boolean:True"},
    {"", "CBool(\"#TRUE\")", "error 13@0"},
    {"", "Hex(255)", "String:FF"},
    {"", "Hex(-1)", "String:FFFF"},
    {"", "Hex(-32769)", "String:FFFF7FFF"},
    {"", "Hex(65536)", "String:10000"},
    {"", "Oct(8)", "String:10"},
    {"", "Abs(-3)", "Integer:3"},
    {"", "Abs(-2.5)", "Double:2.5"},
    {"", "Sgn(-0.5)", "Integer:-1"},
    {"", "Sqr(16)", "Double:4"},
    {"", "IsNumeric(\"12.5\")", "Boolean:True"},
    {"", "IsNumeric(\"12a\")", "Boolean:False"},
    {"", "IsNumeric(\"&HFF\")", "Boolean:True"},
    {"", "IsEmpty(x)", "Boolean:True"},
    {"", "TypeName(1)", "String:Integer"},
    {"", "TypeName(40000)", "String:Long"},
    {"", "TypeName(1.5)", "String:Double"},
    {"", "VarType(\"a\")", "Integer:8"},
    {"", "VarType(Array(1))", "Integer:8204"},
};
INSTANTIATE_TEST_SUITE_P(Conversions, Language, testing::ValuesIn(conversions));

const Case strings[] = {
    {"", "Len(\"hello\")", "Long:5"},
    {"", "Len(1234)", "Long:4"},
    {"", "Left(\"hello\", 2)", "String:he"},
    {"", "Right(\"hello\", 3)", "String:llo"},
    {"", "Right(\"hi\", 9)", "String:hi"},
    {"", "Mid(\"hello\", 2, 3)", "String:ell"},
    {"", "Mid(\"hello\", 4)", "String:lo"},
    {"", "Mid(\"hello\", 9)", "String:"},
    {"", "InStr(\"hello\", \"l\")", "Long:3"},
    {"", "InStr(4, \"hello\", \"l\")", "Long:4"},
    {"", "InStr(\"hello\", \"z\")", "Long:0"},
    {"", "InStr(1, \"HeLLo\", \"ll\", 1)", "Long:3"},
    {"", "InStrRev(\"hello\", \"l\")", "Long:4"},
    {"", "Replace(\"a-b-c\", \"-\", \"+\")", "String:a+b+c"},
    {"", "Replace(\"a-b-c\", \"-\", \"+\", 3)", "String:b+c"},   // the result begins at start
    {"", "Replace(\"a-b-c\", \"-\", \"+\", 1, 1)", "String:a+b-c"},
    {"", "UCase(\"aBc\")", "String:ABC"},
    {"", "LCase(\"aBc\")", "String:abc"},
    {"", "\"[\" & Trim(\"  a b  \") & \"]\"", "String:[a b]"},
    {"", "\"[\" & LTrim(\"  a \") & \"]\"", "String:[a ]"},
    {"", "Chr(65) & Chr(66)", "String:AB"},
    {"", "Asc(\"A\")", "Integer:65"},
    {"", "Space(3) & \"x\"", "String:   x"},
    {"", "String(3, \"ab\")", "String:aaa"},
    {"", "StrReverse(\"abc\")", "String:cba"},
    {"", "Join(Split(\"a,b,c\", \",\"), \"-\")", "String:a-b-c"},
    {"", "UBound(Split(\"a,b,c\", \",\"))", "Long:2"},
    {"", "UBound(Split(\"\"))", "Long:-1"},
    {"", "\"say \"\"hi\"\"\"", "String:say \"hi\""},
    {"", "Len(vbCrLf)", "Long:2"},
};
INSTANTIATE_TEST_SUITE_P(Strings, Language, testing::ValuesIn(strings));

const Case statements[] = {
    {"Dim a(3)\nFor i = 0 To 3\n a(i) = i * i\nNext", "a(3) + a(2)", "Integer:13"},
    {"s = 0\nFor i = 10 To 1 Step -3\n s = s * 100 + i\nNext", "s", "Long:10070401"},
    {"s = 0\nFor i = 1 To 2 Step 0.5\n s = s + i\nNext", "s", "Double:4.5"},
    {"For i = 1 To 5\nNext", "i", "Integer:6"},
    {"For i = 1 To 0\n x = 1\nNext", "IsEmpty(x)", "Boolean:True"},
    {"s = \"\"\nFor Each v In Array(1, \"b\", 3)\n s = s & v\nNext", "s", "String:1b3"},
    {"i = 0\nDo While i < 5\n i = i + 2\nLoop", "i", "Integer:6"},
    {"i = 0\nDo\n i = i + 2\nLoop Until i >= 5", "i", "Integer:6"},
    {"i = 10\nDo\n i = i + 1\nLoop While i < 5", "i", "Integer:11"},
    {"i = 0\nDo Until i = 3\n i = i + 1\nLoop", "i", "Integer:3"},
    {"i = 0\nWhile i < 3\n i = i + 1\nWend", "i", "Integer:3"},
    {"For i = 1 To 10\n If i = 4 Then Exit For\nNext", "i", "Integer:4"},
    {"x = 0\nSub S()\n x = 1\n Exit Sub\n x = 2\nEnd Sub\nS", "x", "Integer:1"},
    {"i = 0\nDo\n i = i + 1\n If i > 6 Then Exit Do\nLoop", "i", "Integer:7"},
    {"x = 5\nIf x > 3 Then\n y = \"big\"\nElseIf x > 1 Then\n y = \"mid\"\nElse\n y = \"small\"\nEnd If", "y", "String:big"},
    {"x = 2\nIf x > 3 Then\n y = \"big\"\nElseIf x > 1 Then\n y = \"mid\"\nElse\n y = \"small\"\nEnd If", "y", "String:mid"},
    {"x = 0\nIf x Then y = 1 Else y = 2 : z = 3", "y * 10 + z", "Integer:23"},
    {"x = 1\nIf x Then y = 1 : z = 2 Else y = 2", "y * 10 + z", "Integer:12"},
    {"Select Case 3\nCase 1, 2\n r = \"low\"\nCase 3, 4\n r = \"high\"\nCase Else\n r = \"other\"\nEnd Select", "r", "String:high"},
    {"Select Case \"z\"\nCase \"a\"\n r = 1\nCase Else\n r = 2\nEnd Select", "r", "Integer:2"},
    {"Const K = 10, NAME = \"n\"\nx = K * 2", "x & NAME", "String:20n"},
    {"x = 1 + _\n 2", "x", "Integer:3"},
    {"x = 1 ' comment\nRem another\ny = 2", "x + y", "Integer:3"},
    {"Dim m(2, 3)\nm(1, 2) = 7", "m(1, 2) + UBound(m, 2)", "Long:10"},
    {"ReDim a(2)\na(2) = 5\nReDim Preserve a(4)\na(4) = 1", "a(2) + a(4) + UBound(a)", "Long:10"},
    {"ReDim a(2)\na(2) = 5\nReDim a(3)", "IsEmpty(a(2))", "Boolean:True"},
    {"a = Array(1, 2)\nb = a\nb(0) = 9", "a(0)", "Integer:1"},  // arrays are copied on assignment
    {"Dim a(2)\na(1) = 4\nErase a", "IsEmpty(a(1))", "Boolean:True"},
    {"Dim a(1)\na(0) = Array(5, 6)", "a(0)(1)", "Integer:6"},
    {"s = \"\"\nFor i = 1 To 3\n s = s & i\nNext", "s", "String:123"},
};
INSTANTIATE_TEST_SUITE_P(Statements, Language, testing::ValuesIn(statements));

const Case procedures[] = {
    {"Function Sq(x)\n Sq = x * x\nEnd Function", "Sq(7)", "Integer:49"},
    {"Sub Inc(n)\n n = n + 1\nEnd Sub\nx = 1\nInc x", "x", "Integer:2"},               // ByRef by default
    {"Sub Inc(ByVal n)\n n = n + 1\nEnd Sub\nx = 1\nInc x", "x", "Integer:1"},
    {"Sub Inc(n)\n n = n + 1\nEnd Sub\nx = 1\nInc (x)", "x", "Integer:1"},             // (x) is a copy
    {"Sub Inc(n)\n n = n + 1\nEnd Sub\nx = 1\nCall Inc(x)", "x", "Integer:2"},
    {"Sub Inc(n)\n n = n + 1\nEnd Sub\nDim a(1)\na(1) = 5\nInc a(1)", "a(1)", "Integer:6"},
    {"Sub Swap(a, b)\n t = a : a = b : b = t\nEnd Sub\nx = 1 : y = 2\nSwap x, y", "x * 10 + y", "Integer:21"},
    {"Function F(n)\n If n <= 1 Then\n  F = 1\n Else\n  F = n * F(n - 1)\n End If\nEnd Function", "F(10)", "Long:3628800"},
    {"Function G()\n G = 1\n Exit Function\n G = 2\nEnd Function", "G()", "Integer:1"},
    {"Function H()\n Dim local\n local = 3\n H = local + Later()\nEnd Function\nFunction Later()\n Later = 4\nEnd Function", "H", "Integer:7"},
    {"Sub S()\n t = 5\nEnd Sub\nS", "IsEmpty(t)", "Boolean:True"},   // undeclared names in a Sub are local
    {"g = 1\nSub S()\n g = 5\nEnd Sub\nS", "g", "Integer:5"},          // unless a global exists
    {"Function F()\n F = \"no result\"\nEnd Function\nSub P()\nEnd Sub", "TypeName(P())", "String:Empty"},
    // A script's own names hide the built-in functions of the same name.
    {"Dim day\nday = 5", "day + 1", "Integer:6"},
    {"Function Hour(x)\n Hour = 99\nEnd Function", "Hour(1)", "Integer:99"},
    {"Sub S()\n Dim second\n second = 2\n r = second\nEnd Sub\nDim r\nS", "r", "Integer:2"},
};
INSTANTIATE_TEST_SUITE_P(Procedures, Language, testing::ValuesIn(procedures));

const Case errors[] = {
    {"On Error Resume Next\nx = 1 / 0\ny = Err.Number", "y", "Long:11"},
    {"On Error Resume Next\nx = 1 / 0\nn = Err.Number\nErr.Clear", "n * 100 + Err.Number", "Long:1100"},
    {"On Error Resume Next\nErr.Raise 1234, \"me\", \"custom\"", "Err.Description", "String:custom"},
    {"On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\ny = Err.Number", "y", "Long:0"},
    {"On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\nz = 1 / 0", "1", "error 11@4"},
    {"On Error Resume Next\nx = CInt(40000)", "Err.Number", "Long:6"},
    {"On Error Resume Next\nx = \"a\" * 2\nIf Err Then y = 1", "y", "Integer:1"},
    {"Function Bad()\n Bad = 1 / 0\n Bad = 5\nEnd Function\nOn Error Resume Next\nx = Bad()\ny = 2", "IsEmpty(x) And y = 2", "Boolean:True"},
    {"x = 1\ny = 2 / 0\nz = 3", "z", "error 11@2"},
    {"Dim a(2)\na(3) = 1", "1", "error 9@2"},
    {"x = \"abc\" + 1", "1", "error 13@1"},
    {"Option Explicit\nDim a\na = 1\nb = 2", "1", "error 500@4"},
    {"x = Nosuch(1)", "1", "error 13@1"},
    {"Sub S(a)\nEnd Sub\nS 1, 2", "1", "error 450@3"},
    {"\n\nIf x Then\ny = 1\n", "1", "error 1002@5"},
    {"x = (1 + 2", "1", "error 1002@1"},
    {"Sub S\n S\nEnd Sub\nS", "1", "error 28@2"},
    {"Dim a(10000000)", "1", "error 7@1"},
    {"ReDim a(-5)", "1", "error 9@1"},
    {"x = CreateObject(\"WScript.Shell\")", "1", "error 1050@1"},
    {"\nClass C\nEnd Class", "1", "error 1050@2"},
    {"Execute \"x = 1\"", "1", "error 1050@1"},
    {"x = Eval(\"1\")", "1", "error 1050@1"},
    {"Dim a(2)\nReDim a(3)", "1", "error 10@2"},
    {"s = \"ab\"\nDo\n s = s & s\nLoop", "1", "error 7@3"},
};
INSTANTIATE_TEST_SUITE_P(Errors, Language, testing::ValuesIn(errors));

const Case currency[] = {
    {"", "CCur(1.23456)", "Currency:1.2346"},
    {"", "CCur(\"3.14159\")", "Currency:3.1416"},
    {"", "CCur(2.5) + 1", "Currency:3.5"},
    {"", "CCur(1.25) * 2", "Currency:2.5"},
    {"", "CCur(1.5) * CCur(1.5)", "Currency:2.25"},
    {"", "CCur(3) - True", "Currency:4"},
    {"", "-CCur(1.5)", "Currency:-1.5"},
    {"", "CCur(1) + 0.5", "Currency:1.5"},  // Currency is the more precise type
    {"", "CCur(10) \\ 3", "Long:3"},
    {"", "CLng(CCur(2.5))", "Long:2"},
    {"", "CInt(CCur(3.5))", "Integer:4"},
    {"", "CCur(0.1) + CCur(0.2) = CCur(0.3)", "Boolean:True"},  // exact to four decimals, unlike Double
    {"", "CCur(1.5) = 1.5", "Boolean:True"},
    {"", "CCur(2) > 1", "Boolean:True"},
    {"", "CStr(CCur(3))", "String:3"},
    {"", "\"[\" & CCur(-0.25) & \"]\"", "String:[-0.25]"},
    {"", "VarType(CCur(1))", "Integer:6"},
    {"", "Abs(CCur(-2.5))", "Currency:2.5"},
    {"", "Int(CCur(-2.5))", "Currency:-3"},
    {"", "Fix(CCur(-2.5))", "Currency:-2"},
    {"", "Round(CCur(2.345), 2)", "Currency:2.34"},  // exact decimals: half to even
    {"", "Round(CCur(2.355), 2)", "Currency:2.36"},
    {"", "Round(CCur(-7.5))", "Currency:-8"},
    {"", "IsNumeric(CCur(1))", "Boolean:True"},
    {"", "CCur(922337203685477)", "Currency:922337203685477"},
    {"", "CCur(922337203685478)", "error 6@0"},
    {"x = CCur(900000000000000)", "x * 2", "error 6@0"},
};
INSTANTIATE_TEST_SUITE_P(Currency, Language, testing::ValuesIn(currency));

const Case dates[] = {
    {"", "DateSerial(2024, 1, 5)", "Date:1/5/2024"},
    {"", "DateSerial(2024, 13, 1)", "Date:1/1/2025"},
    {"", "DateSerial(2024, 3, 0)", "Date:2/29/2024"},
    {"", "DateSerial(24, 2, 1)", "Date:2/1/2024"},
    {"", "DateSerial(10000, 1, 1)", "error 5@0"},
    {"", "TimeSerial(13, 2, 3)", "Date:1:02:03 PM"},
    {"", "TimeSerial(0, 0, 0)", "Date:12:00:00 AM"},
    {"", "DateSerial(2024, 1, 5) + TimeSerial(0, 30, 0)", "Date:1/5/2024 12:30:00 AM"},
    {"", "#1/5/2024#", "Date:1/5/2024"},
    {"", "#2024-01-05 13:45:10#", "Date:1/5/2024 1:45:10 PM"},
    {"", "CDate(\"2024-02-29 1:45 PM\")", "Date:2/29/2024 1:45:00 PM"},
    {"", "CDate(\"12:30 AM\")", "Date:12:30:00 AM"},
    {"", "CDate(\"2023-02-29\")", "error 13@0"},
    {"", "CDate(45000)", "Date:3/15/2023"},
    {"", "CDate(-1.25)", "Date:12/29/1899 6:00:00 AM"},
    {"", "IsDate(\"1/31/2024\")", "Boolean:True"},
    {"", "IsDate(\"2/30/2024\")", "Boolean:False"},
    {"", "IsDate(\"soon\")", "Boolean:False"},
    {"", "Year(#3/15/2024#) * 10000 + Month(#3/15/2024#) * 100 + Day(#3/15/2024#)", "Long:20240315"},
    {"t = #1/1/2024 11:04:05 PM#", "Hour(t) & \":\" & Minute(t) & \":\" & Second(t)", "String:23:4:5"},
    {"", "TypeName(Year(#3/15/2024#))", "String:Integer"},
    {"", "Weekday(#1/7/2024#)", "Integer:1"},
    {"", "Weekday(#1/6/2024#)", "Integer:7"},
    {"", "#1/6/2024# - #1/1/2024#", "Double:5"},
    {"", "#1/1/2024# + 1", "Date:1/2/2024"},
    {"", "#1/1/2024# - 0.5", "Date:12/31/2023 12:00:00 PM"},
    {"", "#1/2/2024# > #1/1/2024#", "Boolean:True"},
    {"", "CLng(#1/1/2000#)", "Long:36526"},
    {"", "CDbl(TimeSerial(12, 0, 0))", "Double:0.5"},
    {"", "DateAdd(\"m\", 1, #1/31/2024#)", "Date:2/29/2024"},
    {"", "DateAdd(\"yyyy\", -1, #2/29/2024#)", "Date:2/28/2023"},
    {"", "DateAdd(\"d\", 30, #1/15/2024#)", "Date:2/14/2024"},
    {"", "DateAdd(\"n\", 90, #1/1/2024 11:00 PM#)", "Date:1/2/2024 12:30:00 AM"},
    {"", "DateAdd(\"s\", -1, #1/1/2024#)", "Date:12/31/2023 11:59:59 PM"},
    {"", "DateAdd(\"x\", 1, #1/1/2024#)", "error 5@0"},
    {"", "DateDiff(\"d\", #1/1/2024#, #3/1/2024#)", "Long:60"},
    {"", "DateDiff(\"h\", #1/1/2024 11:59 PM#, #1/2/2024 12:01 AM#)", "Long:1"},
    {"", "DateDiff(\"s\", #1/1/2024#, #1/1/2024 00:01:40#)", "Long:100"},
    {"", "DateDiff(\"m\", #1/31/2024#, #2/1/2024#)", "Long:1"},
    {"", "DateDiff(\"yyyy\", #12/31/2023#, #1/1/2024#)", "Long:1"},
    {"", "VarType(Now)", "Integer:7"},
    {"", "TypeName(Date) & TypeName(Time)", "String:DateDate"},
    {"", "Now - Date < 1 And Now >= Date", "Boolean:True"},
    {"", "Int(Now) = Date", "Boolean:True"},
    {"", "IsNumeric(Now)", "Boolean:False"},
    {"", "DateSerial(2024, 1, 5) & \"\"", "String:1/5/2024"},
    {"", "Int(#1/5/2024 6:00 PM#)", "Date:1/5/2024"},
};
INSTANTIATE_TEST_SUITE_P(Dates, Language, testing::ValuesIn(dates));

// Dates and numbers show in the host's one fixed form, whatever the machine's locale.
const Case formats[] = {
    {"t = #3/14/2024 1:45:10 PM#", "FormatDateTime(t)", "String:3/14/2024 1:45:10 PM"},
    {"t = #3/14/2024 1:45:10 PM#", "FormatDateTime(t, vbLongDate)", "String:Thursday, March 14, 2024"},
    {"t = #3/14/2024 1:45:10 PM#", "FormatDateTime(t, vbShortDate)", "String:3/14/2024"},
    {"t = #3/14/2024 1:45:10 PM#", "FormatDateTime(t, vbLongTime)", "String:1:45:10 PM"},
    {"t = #3/14/2024 1:45:10 PM#", "FormatDateTime(t, vbShortTime)", "String:13:45"},
    {"", "FormatDateTime(#12:05 AM#, 4)", "String:00:05"},
    {"", "FormatDateTime(#3/14/2024#, 3)", "String:12:00:00 AM"},
    {"", "FormatDateTime(#3/14/2024#, 0)", "String:3/14/2024"},
    {"", "FormatDateTime(\"2024-03-14\", 1)", "String:Thursday, March 14, 2024"},
    {"", "FormatDateTime(CDate(-1.25), 1)", "String:Friday, December 29, 1899"},
    {"", "FormatDateTime(#3/14/2024#, 5)", "error 5@0"},
    {"", "FormatDateTime(\"soon\")", "error 13@0"},
    {"", "MonthName(1)", "String:January"},
    {"", "MonthName(12, True)", "String:Dec"},
    {"", "MonthName(\"2\")", "String:February"},
    {"", "MonthName(0)", "error 5@0"},
    {"", "MonthName(13)", "error 5@0"},
    {"", "WeekdayName(1)", "String:Sunday"},
    {"", "WeekdayName(7, True)", "String:Sat"},
    {"", "WeekdayName(1, False, vbMonday)", "String:Monday"},
    {"", "WeekdayName(7, False, vbMonday)", "String:Sunday"},
    {"", "WeekdayName(3, False, 0)", "String:Tuesday"},
    {"", "WeekdayName(Weekday(#3/14/2024#))", "String:Thursday"},
    {"", "WeekdayName(8)", "error 5@0"},
    {"", "WeekdayName(1, False, 8)", "error 5@0"},
    {"", "FormatCurrency(1234.5)", "String:$1,234.50"},
    {"", "FormatCurrency(-1234.5)", "String:($1,234.50)"},
    {"", "FormatCurrency(-1234.5, 2, vbUseDefault, False)", "String:-$1,234.50"},
    {"", "FormatCurrency(2.5, 0) & FormatCurrency(3.5, 0)", "String:$3$4"},  // half away from zero, unlike Round
    {"", "FormatCurrency(2.675)", "String:$2.68"},
    {"", "FormatCurrency(1234567.891, 2, True, True, False)", "String:$1234567.89"},
    {"", "FormatCurrency(0.25, 2, False)", "String:$.25"},
    {"", "FormatCurrency(CCur(12.3456), 3)", "String:$12.346"},
    {"", "FormatCurrency(\"7\")", "String:$7.00"},
    {"", "FormatCurrency(Empty)", "String:$0.00"},
    {"", "FormatCurrency(\"seven\")", "error 13@0"},
    {"", "FormatCurrency(1, 100)", "error 5@0"},
    {"", "FormatNumber(1234567.891)", "String:1,234,567.89"},
    {"", "FormatNumber(999.995)", "String:1,000.00"},
    {"", "FormatNumber(-0.5, 0)", "String:-1"},
    {"", "FormatNumber(-1.5, 1, vbUseDefault, True)", "String:(1.5)"},
    {"", "FormatNumber(1E+20, 0)", "String:100,000,000,000,000,000,000"},
    {"", "FormatNumber(0.0004, 3)", "String:0.000"},
    {"", "FormatPercent(0.1234)", "String:12.34%"},
    {"", "FormatPercent(-0.5, 0)", "String:-50%"},
};
INSTANTIATE_TEST_SUITE_P(Formats, Language, testing::ValuesIn(formats));

const Case midStatement[] = {
    {"s = \"hello\"\nMid(s, 2, 3) = \"XYZW\"", "s", "String:hXYZo"},
    {"s = \"hello\"\nMid(s, 2) = \"ab\"", "s", "String:hablo"},
    {"s = \"hello\"\nMid(s, 4) = \"wxyz\"", "s", "String:helwx"},
    {"s = \"hello\"\nMid(s, 1, 0) = \"Z\"", "s", "String:hello"},
    {"Dim a(1)\na(1) = \"cat\"\nMid(a(1), 1, 1) = \"b\"", "a(1)", "String:bat"},
    {"s = \"hello\"\nMid(s, 6) = \"x\"", "s", "error 5@2"},
    {"s = \"hello\"\nMid(s, 0) = \"x\"", "s", "error 5@2"},
    {"n = 12345\nMid(n, 2, 1) = \"0\"", "TypeName(n) & n", "String:String10345"},
    {"Function Mid2()\n Mid2 = 1\nEnd Function", "Mid(\"abc\", 2)", "String:bc"},
};
INSTANTIATE_TEST_SUITE_P(MidStatement, Language, testing::ValuesIn(midStatement));

const Case constants[] = {
    {"Option Explicit\nMsgBox \"x\", vbYesNo", "1", "Integer:1"},
    {"", "vbYesNo + vbQuestion + vbDefaultButton2", "Integer:292"},
    {"", "vbOKCancel & vbAbortRetryIgnore & vbYesNoCancel & vbRetryCancel", "String:1235"},
    {"", "vbCritical & vbExclamation & vbInformation & vbSystemModal", "String:1648644096"},
    {"", "vbDefaultButton1 & vbDefaultButton3 & vbDefaultButton4 & vbApplicationModal", "String:05127680"},
    {"", "vbOK & vbCancel & vbAbort & vbRetry & vbIgnore & vbYes & vbNo", "String:1234567"},
    {"", "vbBlack & \" \" & vbRed & \" \" & vbGreen & \" \" & vbYellow", "String:0 255 65280 65535"},
    {"", "vbBlue & \" \" & vbMagenta & \" \" & vbCyan", "String:16711680 16711935 16776960"},
    {"", "vbWhite", "Long:16777215"},
    {"", "Asc(vbFormFeed) & Asc(vbVerticalTab)", "String:1211"},
    {"", "vbError & vbByte & vbDecimal & vbDataObject", "String:10171413"},
    {"", "vbUseSystem & vbFirstJan1 & vbFirstFourDays & vbFirstFullWeek & vbDatabaseCompare", "String:01232"},
    {"", "RGB(1, 2, 3)", "Long:197121"},
    {"", "RGB(255, 255, 255) = vbWhite", "Boolean:True"},
    {"", "RGB(300, 0, 256)", "Long:16711935"},  // a part above 255 counts as 255
    {"", "RGB(-1, 0, 0)", "error 5@0"},
};
INSTANTIATE_TEST_SUITE_P(Constants, Language, testing::ValuesIn(constants));

const Case omittedArguments[] = {
    {"", "FormatNumber(-1,,,-1)", "String:(1.00)"},
    {"", "FormatNumber(0.5,,0)", "String:.50"},
    {"", "FormatNumber(1234.5,,,,0)", "String:1234.50"},
    {"", "FormatCurrency(-2,0,,0)", "String:-$2"},
    {"", "Replace(\"aXbXc\", \"X\", \"-\", , 1)", "String:a-bXc"},
    {"", "Split(\"a b\", , 1)(0)", "String:a b"},
    {"MsgBox \"x\", , \"title\"", "1", "Integer:1"},
    {"", "FormatNumber(Null)", "error 13@0"},
    {"", "FormatCurrency(Null)", "error 13@0"},
    {"", "FormatPercent(Null, 1)", "error 13@0"},
};
INSTANTIATE_TEST_SUITE_P(OmittedArguments, Language, testing::ValuesIn(omittedArguments));

const Case nullAndCompareModes[] = {
    {"", "InStr(1, \"abc\", \"b\", 3)", "error 5@0"},
    {"", "InStr(1, \"abc\", \"b\", Null)", "error 94@0"},
    {"", "InStr(Null, \"abc\", \"b\")", "error 94@0"},
    {"", "IsNull(InStr(\"abc\", Null))", "Boolean:True"},
    {"", "InStr(20, \"abcdef\", \"\", 0)", "Long:0"},
    {"", "InStr(3, \"abc\", \"\")", "Long:3"},
    {"", "InStr(1, \"aBc\", \"b\", vbTextCompare)", "Long:2"},
    {"", "InStrRev(\"\", \"\", 3, 0)", "Long:0"},
    {"", "InStrRev(\"abc\", \"\", 2)", "Long:2"},
    {"", "InStrRev(\"abc\", \"b\", Null)", "error 94@0"},
    {"", "InStrRev(\"abc\", \"b\", -1, 3)", "error 5@0"},
    {"", "Mid(\"abc\", Null)", "error 94@0"},
    {"", "Mid(\"abc\", 1, Null)", "error 94@0"},
    {"", "IsNull(Mid(Null, 1))", "Boolean:True"},
    {"", "Split(Null)", "error 94@0"},
    {"", "Split(\"a b\", Null)", "error 94@0"},
    {"", "Split(\"a,b\", \",\", -1, 3)", "error 5@0"},
    {"", "UBound(Split(\"a,B,c\", \"b\", -1, vbTextCompare))", "Long:1"},
    {"", "Replace(Null, \"a\", \"b\")", "error 94@0"},
    {"", "Replace(\"abc\", \"b\", \"x\", 1, -1, 3)", "error 5@0"},
    {"", "Replace(\"aBc\", \"b\", \"x\", 1, -1, 1)", "String:axc"},
    {"", "Weekday(#1/7/2024#, 8)", "error 5@0"},
    {"", "Weekday(#1/7/2024#, Null)", "error 94@0"},
    {"", "IsNull(Weekday(Null))", "Boolean:True"},
    {"", "MonthName(Null)", "error 94@0"},
    {"", "MonthName(1, Null)", "error 94@0"},
    {"", "Sgn(Null)", "error 94@0"},
    {"", "StrComp(\"a\", \"b\", 3)", "error 5@0"},
};
INSTANTIATE_TEST_SUITE_P(NullAndCompareModes, Language, testing::ValuesIn(nullAndCompareModes));

// A built-in called with the wrong number of arguments fails when it runs, not when the code loads.
const Case argumentCounts[] = {
    {"On Error Resume Next\nx = Len()\ny = Err.Number", "y", "Long:450"},
    {"On Error Resume Next\nx = Left(\"a\", 1, 2)\ny = Err.Number", "y", "Long:450"},
    {"x = 1\ny = Mid(\"a\")\nz = 1", "1", "error 450@2"},
    {"Function F()\n F = Len(1, 2)\nEnd Function\nx = 5", "x", "Integer:5"},
    {"", "Left(\"abc\")", "error 450@0"},
};
INSTANTIATE_TEST_SUITE_P(ArgumentCounts, Language, testing::ValuesIn(argumentCounts));

// Null is an unknown truth value.
const Case nullLogic[] = {
    {"", "Null Or True", "Boolean:True"},
    {"", "IsNull(Null Or False)", "Boolean:True"},
    {"", "Null And False", "Boolean:False"},
    {"", "IsNull(Null And True)", "Boolean:True"},
    {"", "IsNull(Null Xor True)", "Boolean:True"},
    {"", "IsNull(Null Eqv False)", "Boolean:True"},
    {"", "False Imp Null", "Boolean:True"},
    {"", "IsNull(True Imp Null)", "Boolean:True"},
    {"", "Null Imp True", "Boolean:True"},
    {"", "IsNull(Null Imp False)", "Boolean:True"},
    {"", "IsNull(Null And Null)", "Boolean:True"},
    {"", "Null And 0", "Integer:0"},
    {"", "Null Or -1", "Integer:-1"},
    {"", "IsNull(Null Or 1)", "Boolean:True"},
    {"", "IsNull(Not Null)", "Boolean:True"},
};
INSTANTIATE_TEST_SUITE_P(NullLogic, Language, testing::ValuesIn(nullLogic));

// The operator table from the tightest: ^, sign, * /, \, Mod, + -, &, comparisons, Not, And, Or,
// Xor, Eqv, Imp; each binary level reads from the left.
const Case precedence[] = {
    {"", "-3 ^ 2", "Double:9"},
    {"", "2 ^ 3 ^ 2", "Double:64"},
    {"", "-2 ^ 3", "Double:-8"},
    {"", "2 ^ -1", "Double:0.5"},
    {"", "2 * 3 ^ 2", "Double:18"},
    {"", "2 ^ 2 * 3", "Double:12"},
    {"", "7 \\ 2 * 2", "Integer:1"},
    {"", "7 Mod 4 \\ 2", "Integer:1"},
    {"", "1 + 7 Mod 4", "Integer:4"},
    {"", "10 - 2 - 3", "Integer:5"},
    {"", "8 / 2 / 2", "Double:2"},
    {"", "1 + 2 & 3 + 4", "String:37"},
    {"", "\"a\" & 1 = \"a1\"", "Boolean:True"},
    {"", "1 < 2 = True", "Boolean:True"},
    {"", "Not 1 = 2", "Boolean:True"},
    {"", "Not 0 And 0", "Integer:0"},
    {"", "True Or False And False", "Boolean:True"},
    {"", "True Xor True Or True", "Boolean:False"},
    {"", "True Eqv False Xor True", "Boolean:True"},
    {"", "False Imp False Eqv True", "Boolean:True"},
};
INSTANTIATE_TEST_SUITE_P(Precedence, Language, testing::ValuesIn(precedence));

// "Then :" makes a one-line If whose statements follow the colon, possibly none; only a line end
// right after Then opens a block.
const Case thenColon[] = {
    {"x = 0\nIf x Then : y = 1\nz = 2", "IsEmpty(y) & z", "String:True2"},
    {"x = 1\nIf x Then : y = 1 Else y = 2", "y", "Integer:1"},
    {"x = 0\nIf x Then : y = 1 Else y = 2", "y", "Integer:2"},
    {"y = 0\nif false then :\ny = 3", "y", "Integer:3"},
    {"y = 0\nif true then :", "y", "Integer:0"},
    {"If True Then : Else y = 5\nIf False Then : Else z = 6", "IsEmpty(y) & z", "String:True6"},
    {"If True Then : y = 1\nEnd If", "1", "error 1002@2"},  // no block is open for this End If
};
INSTANTIATE_TEST_SUITE_P(ThenColon, Language, testing::ValuesIn(thenColon));

// Not reads text that names a truth value as that Boolean, in a condition or any other expression;
// other text must be a number, which keeps the bitwise Not.
const Case notOfText[] = {
    {"x = Not \"#FALSE#\"", "x", "Boolean:True"},
    {"x = Not \"#true#\"", "x", "Boolean:False"},
    {"x = Not \"True\"", "x", "Boolean:False"},
    {"s = \"fAlSe\"\nx = Not s", "x", "Boolean:True"},
    {"If (Not \"#FALSE#\") Then y = 1 Else y = 2", "y", "Integer:1"},
    {"If Not \"#FALSE#\" Then y = 1 Else y = 2", "y", "Integer:1"},
    {"If Not \"#TRUE#\" Then y = 1 Else y = 2", "y", "Integer:2"},
    {"s = \"#false#\"\nIf False Then\nElseIf Not s Then\n y = 1\nEnd If", "y", "Integer:1"},
    {"s = \"#FALSE#\"\ni = 0\nDo While Not s\n i = i + 1\n If i = 2 Then s = \"#TRUE#\"\nLoop", "i", "Integer:2"},
    {"", "(Not \"#FALSE#\") And 5", "Integer:5"},
    {"", "Not \"1\"", "Long:-2"},
    {"If Not 1 Then y = 1 Else y = 2", "y", "Integer:1"},
    {"x = Not \"yes\"", "1", "error 13@1"},
    {"x = Not \"\"", "1", "error 13@1"},
};
INSTANTIATE_TEST_SUITE_P(NotOfText, Language, testing::ValuesIn(notOfText));

// "Property" names a variable like any other word that opens no statement.
const Case propertyName[] = {
    {"Dim Property\nProperty = True", "Property", "Boolean:True"},
    {"Option Explicit\nDim property, s\ns = \"\"\nFor property = 1 To 2\n s = s & property\n Property = property * 10\nNext",
        "s & \" \" & Property", "String:1 11"},
    {"Sub S(property)\n Property = property + 1\nEnd Sub\nx = 1\nS x", "x", "Integer:2"},
};
INSTANTIATE_TEST_SUITE_P(PropertyName, Language, testing::ValuesIn(propertyName));

const Case syntaxForms[] = {
    {"If True Then x = 1 End If", "x", "Integer:1"},
    {"If False Then x = 1 Else x = 2 End If", "x", "Integer:2"},
    {"If True Then x = 1 : End If", "x", "Integer:1"},
    {"If True Then\n x = 3 End If", "x", "Integer:3"},
    {"x = 0\nSub S : x = 5 : End Sub\nS", "x", "Integer:5"},
    {"Function F() F = 7 End Function", "F()", "Integer:7"},
    {"Function F(a) : F = a * 2 : End Function", "F(4)", "Integer:8"},
    {"hi = \"there\"\ny = \"x\" &hi", "y", "String:xthere"},
    {"", "&hA", "Integer:10"},
    {"", "3 => 2", "Boolean:True"},
    {"", "2 =< 2", "Boolean:True"},
    {"Function F(a)\n F = a + 1\nEnd Function\ny = (F)(1)", "y", "Integer:2"},
    {"Sub S(a)\n x = a\nEnd Sub\nx = 0\ncall (((S))) (5)", "x", "Integer:5"},
    {"Sub S(a)\n x = a\nEnd Sub\nx = 0\n(S)(6)", "x", "Integer:6"},
};
INSTANTIATE_TEST_SUITE_P(SyntaxForms, Language, testing::ValuesIn(syntaxForms));

const Case byteAndSingle[] = {
    {"", "TypeName(CByte(5)) & VarType(CByte(5))", "String:Byte17"},
    {"", "CByte(True)", "Byte:255"},
    {"", "CByte(256)", "error 6@0"},
    {"", "CByte(1) + CByte(2)", "Byte:3"},
    {"", "CByte(200) + CByte(100)", "Integer:300"},
    {"", "CByte(1) + 1", "Integer:2"},
    {"", "Not CByte(1)", "Byte:254"},
    {"", "TypeName(CSng(1.5)) & VarType(CSng(1.5))", "String:Single4"},
    {"", "CSng(1.1)", "Single:1.1"},
    {"", "CSng(1) / 3", "Single:0.3333333"},
    {"", "CSng(1.5) + 1", "Single:2.5"},
    {"", "TypeName(CSng(1.5) + 100000)", "String:Double"},  // a Long operand widens to Double
    {"", "TypeName(CSng(1) * 1.5)", "String:Double"},
    {"", "CSng(1E+39)", "error 6@0"},
    {"", "CDbl(CSng(0.1)) = 0.1", "Boolean:False"},
    {"", "CSng(16777217)", "Single:1.677722E+07"},
    {"", "CDate(\"1\")", "Date:12/31/1899"},
    {"", "Round(True)", "Boolean:True"},
    {"", "TypeName(Round(CSng(2.5)))", "String:Single"},
};
INSTANTIATE_TEST_SUITE_P(ByteAndSingle, Language, testing::ValuesIn(byteAndSingle));

const Case errObject[] = {
    {"On Error Resume Next\nErr.Raise 1000, \"src\", \"desc\", \"help.chm\", 42",
        "Err.Number & \"|\" & Err.Source & \"|\" & Err.Description & \"|\" & Err.HelpFile & \"|\" & Err.HelpContext",
        "String:1000|src|desc|help.chm|42"},
    {"On Error Resume Next\nErr.Raise &h8000", "Err.Number", "Long:-32768"},
    {"On Error Resume Next\nErr.Raise vbObjectError + 5", "Err.Number", "Long:-2147221499"},
    {"On Error Resume Next\nErr.Raise 0", "Err.Number", "Long:5"},
    {"On Error Resume Next\nErr.Raise 5", "Err.Description & \"|\" & Err.Source",
        "String:Invalid procedure call or argument|VBScript runtime error"},
    {"On Error Resume Next\nx = 1 / 0", "Err.Source", "String:VBScript runtime error"},
    {"On Error Resume Next\nErr.Raise 7, \"me\"\nErr.Clear", "Err.Source & Err.HelpFile & Err.HelpContext", "String:0"},
    {"Err.Raise 1000, \"src\", \"custom\"", "1", "error 1000@1"},
};
INSTANTIATE_TEST_SUITE_P(ErrObject, Language, testing::ValuesIn(errObject));

// Rnd is a 24-bit generator whose sequence the language fixes.
const Case randomNumbers[] = {
    {"", "Rnd", "Single:0.7055475"},
    {"x = Rnd", "Rnd", "Single:0.533424"},
    {"", "Rnd(-1)", "Single:0.224007"},
    {"x = Rnd(-1)", "Rnd", "Single:0.03584582"},
    {"x = Rnd", "Rnd(0) = x", "Boolean:True"},
    {"x = Rnd(-5)\ny = Rnd", "Rnd(-5) = x", "Boolean:True"},
    {"x = Rnd(-1)\nRandomize 10", "Rnd", "Single:0.1436949"},
    // The same seed repeats a sequence after Rnd with a negative argument, and only then.
    {"x = Rnd(-1)\nRandomize 10\na = Rnd\nx = Rnd(-1)\nRandomize 10", "Rnd = a", "Boolean:True"},
    {"Randomize 10\na = Rnd\nRandomize 10", "Rnd = a", "Boolean:False"},
    {"", "TypeName(Rnd) & TypeName(Timer)", "String:SingleSingle"},
};
INSTANTIATE_TEST_SUITE_P(RandomNumbers, Language, testing::ValuesIn(randomNumbers));

const Case arrays[] = {
    // For Each visits a 2-D array with the first index fastest.
    {"Dim a(1, 2)\nFor i = 0 To 1\n For j = 0 To 2\n  a(i, j) = i & j\n Next\nNext\ns = \"\"\nFor Each v In a\n s = s & v & \" \"\nNext",
        "s", "String:00 10 01 11 02 12 "},
    {"ReDim a(1, 1)\na(1, 1) = 5\na(0, 1) = 3\nReDim Preserve a(1, 2)\na(1, 2) = 7", "a(1, 1) + a(0, 1) + a(1, 2)", "Integer:15"},
    {"ReDim a(1, 1)\nReDim Preserve a(2, 1)", "1", "error 9@2"},
    {"Dim a()", "IsArray(a) And TypeName(a) = \"Variant()\"", "Boolean:True"},
    {"Dim a()\nx = UBound(a)", "1", "error 9@2"},
    {"Dim a()\nReDim a(2)\na(2) = 1", "UBound(a) + a(2)", "Long:3"},
    {"Dim a()\nReDim Preserve a(1)\na(1) = 4", "a(1)", "Integer:4"},
    {"Dim a()\nn = 0\nFor Each v In a\n n = n + 1\nNext", "n", "Integer:0"},
};
INSTANTIATE_TEST_SUITE_P(Arrays, Language, testing::ValuesIn(arrays));

// An element that does not exist is Subscript out of range, whichever way it is reached: no index
// list ("a()") on an array without dimensions, or indices whose code replaced the array.
const Case missingElements[] = {
    {"Dim a()\nx = a()", "1", "error 9@2"},
    {"Dim a()\nCall a()", "1", "error 9@2"},
    {"Dim a()\nx = Len(a())", "1", "error 9@2"},
    {"Dim a()\nx = Join(a())", "1", "error 9@2"},
    {"Dim a()\nFor Each v In a()\nNext", "1", "error 9@2"},
    {"Sub S()\n Dim a()\n x = a()\nEnd Sub\nS", "1", "error 9@3"},           // a local array
    {"Sub S(v)\nEnd Sub\nDim a()\nS a()", "1", "error 9@4"},                  // a ByRef argument
    {"Dim a(1), b()\na(0) = b\nx = a(0)()", "1", "error 9@3"},                 // an array in an array
    {"On Error Resume Next\nDim a()\nx = a()\ny = Err.Number", "y", "Long:9"},
    // The index's code shrinks the array, replaces it with a number or grows it.
    {"On Error Resume Next\na = Array(1, 2, 3, 4)\nFunction F()\n a = Array(0)\n F = 3\nEnd Function\na(F()) = 1\ny = Err.Number",
        "y & UBound(a)", "String:90"},
    {"On Error Resume Next\na = Array(1, 2)\nFunction F()\n a = 5\n F = 0\nEnd Function\na(F()) = 1\ny = Err.Number",
        "y & a", "String:135"},
    {"a = Array(1, 2)\nFunction F()\n a = Array(7, 8, 9)\n F = 2\nEnd Function\na(F()) = 1", "a(2) & a(0)", "String:17"},
    {"On Error Resume Next\na = Array(Array(1, 2), 3)\nFunction F()\n a = 0\n F = 1\nEnd Function\na(0)(F()) = 5\ny = Err.Number",
        "y & a", "String:130"},
    // Every index of a(i)(j) is evaluated in the order written, before either array is looked into.
    {"a = Array(Array(1, 2), 3)\ns = \"\"\nFunction F(n)\n s = s & n\n If n = 2 Then a(0) = Array(7, 8, 9)\n F = n\nEnd "
     "Function\na(F(0))(F(2)) = 5",
        "s & \" \" & a(0)(2) & a(0)(0)", "String:02 57"},
};
INSTANTIATE_TEST_SUITE_P(MissingElements, Language, testing::ValuesIn(missingElements));

// An error reports the line of the statement that raised it, also when a procedure the statement
// called has returned before it; an error inside the procedure keeps the procedure's line.
const Case errorLines[] = {
    {"Function F()\n F = 0\nEnd Function\ny = 1 / F()", "1", "error 11@4"},
    {"Sub S(a, b)\nEnd Sub\nFunction F()\n F = 1\nEnd Function\nS F(), 1 / 0", "1", "error 11@6"},
    {"Function G()\n G = 2\nEnd Function\nFunction F()\n F = G() / 0\nEnd Function\ny = F()", "1", "error 11@5"},
    {"Function F()\n On Error Resume Next\n F = 1 / 0\n F = \"a\"\nEnd Function\nx = F() * 2", "1", "error 13@6"},
    {"Function F()\n F = 1 / 0\nEnd Function\nx = F()", "1", "error 11@2"},
    {"Function F()\n F = \"a\"\nEnd Function", "F() * 2", "error 13@0"},  // an evaluation has no line
    // A loop's test after its body runs is on the line that holds it, not the body's last line.
    {"i = 0\nDo\n i = i + 1\nLoop Until \"a\" * i", "1", "error 13@4"},
    {"i = 0\nDo\n i = i + 1\nLoop While 1 / (1 - i)", "1", "error 11@4"},
    {"i = 0\nDo\n i = i + 1\n\nLoop _\n Until \"a\" * i", "1", "error 13@5"},
    {"i = 0\nDo While 1 / (1 - i)\n i = i + 1\nLoop", "1", "error 11@2"},
    {"i = 0\nDo Until 1 / (1 - i) = 5\n i = i + 1\nLoop", "1", "error 11@2"},
    {"i = 0\nWhile 1 / (1 - i)\n i = i + 1\nWend", "1", "error 11@2"},
    {"Function F()\n F = i\nEnd Function\ni = 0\nDo\n i = i + 1\nLoop Until F() * \"a\"", "1",
        "error 13@7"},
    {"Sub S()\n Do\n  n = n + 1\n Loop While \"a\" * n\nEnd Sub\nS", "1", "error 13@4"},
    {"For i = 1 To 3\n i = \"a\"\nNext", "1", "error 13@1"},  // the counter is stepped on the For line
    // An ElseIf's condition and a Case's values are on their own line, not the If's or Select's.
    {"x = 0\nIf x Then\n y = 1\nElseIf \"a\" * 2 Then\n y = 2\nEnd If", "1", "error 13@4"},
    {"x = 0\nIf x Then\nElseIf x Then\nElseIf 1 / x Then\nElse\nEnd If", "1", "error 11@4"},
    {"x = 0\nIf x Then\n\nElseIf _\n \"a\" * 2 Then\nEnd If", "1", "error 13@4"},
    {"Function F()\n F = 0\nEnd Function\nIf F() Then\nElseIf F() * \"a\" Then\nEnd If", "1", "error 13@5"},
    {"x = 1\nSelect Case x\nCase 0\n y = 0\nCase \"a\" * 2\n y = 1\nEnd Select", "1", "error 13@5"},
    {"Select Case 1\nCase 2, 3\nCase 4, 1 / 0\nCase Else\nEnd Select", "1", "error 11@3"},
    {"Sub S(v)\n Select Case v\n Case 1\n Case \"a\" * v\n End Select\nEnd Sub\nS 2", "1", "error 13@4"},
};
INSTANTIATE_TEST_SUITE_P(ErrorLines, Language, testing::ValuesIn(errorLines));

// ReDim in a procedure finds its name as any other statement does: a local, else the script's
// variable; only a name that is neither becomes a new local, also under Option Explicit.
const Case redimScope[] = {
    {"Dim g\nSub S()\n ReDim g(3)\nEnd Sub\nS", "UBound(g)", "Long:3"},
    {"Sub S()\n ReDim g(2)\nEnd Sub\nDim g\nS", "UBound(g)", "Long:2"},
    {"g = 0\nSub S()\n ReDim g(4)\n g(4) = 1\nEnd Sub\nS", "UBound(g) & g(4)", "String:41"},
    {"Dim g()\nReDim g(1)\ng(1) = 7\nSub S()\n ReDim Preserve g(3)\n g(3) = 1\nEnd Sub\nS", "g(1) & g(3) & UBound(g)",
        "String:713"},
    {"Dim g\ng = 5\nSub S()\n Dim g\n ReDim g(2)\nEnd Sub\nS", "g", "Integer:5"},
    {"Dim g\ng = 5\nSub S(g)\n ReDim g(2)\nEnd Sub\nS 1", "g", "Integer:5"},
    {"Sub S()\n ReDim t(2)\n t(2) = 1\nEnd Sub\nS", "IsEmpty(t)", "Boolean:True"},
    {"Option Explicit\nDim r\nSub S()\n ReDim t(2)\n t(2) = 6\n r = t(2)\nEnd Sub\nS", "r", "Integer:6"},
    {"Dim g(2)\nSub S()\n ReDim g(3)\nEnd Sub\nS", "1", "error 10@3"},
};
INSTANTIATE_TEST_SUITE_P(ReDimScope, Language, testing::ValuesIn(redimScope));

// Erase leaves a dynamic array an array without elements, ready for ReDim; a fixed-size array keeps
// its size with every element Empty.
const Case erase[] = {
    {"ReDim a(2)\nErase a", "IsArray(a) And TypeName(a) = \"Variant()\"", "Boolean:True"},
    {"Dim a()\nReDim a(2)\nErase a\nx = UBound(a)", "1", "error 9@4"},
    {"ReDim a(2)\nErase a\nx = a(0)", "1", "error 9@3"},
    {"ReDim a(2)\na(1) = 4\nErase a\nReDim a(1)\na(1) = 3", "a(1) & UBound(a)", "String:31"},
    {"ReDim a(2)\nErase a\nReDim Preserve a(1)\na(1) = 3", "a(1)", "Integer:3"},
    {"ReDim a(2)\nErase a\nn = 0\nFor Each v In a\n n = n + 1\nNext", "n", "Integer:0"},
    {"Dim g()\nReDim g(2)\nSub S()\n Erase g\nEnd Sub\nS", "IsArray(g)", "Boolean:True"},
    {"Dim a(2)\na(1) = 4\nErase a", "UBound(a) & IsEmpty(a(1))", "String:2True"},
    {"Dim a(2)\nErase a\nReDim a(3)", "1", "error 10@3"},
    {"x = 5\nErase x", "1", "error 13@2"},
};
INSTANTIATE_TEST_SUITE_P(Erase, Language, testing::ValuesIn(erase));

// An array element passed ByRef: its indices are evaluated once, and the value goes back to that
// element after the call, unless the call took the element away; a temporary's element goes nowhere.
const Case byRefElements[] = {
    {"Dim a(3)\nn = 0\nFunction F()\n n = n + 1\n F = n\nEnd Function\nSub S(x)\n x = 9\nEnd Sub\nS a(F())",
        "n & a(1) & IsEmpty(a(2))", "String:19True"},
    {"a = Array(Array(1, 2), 3)\nn = 0\nFunction F()\n n = n + 1\n F = n - 1\nEnd Function\nSub S(x)\n x = 9\nEnd "
     "Sub\nS a(0)(F())",
        "n & a(0)(0) & a(0)(1)", "String:192"},
    {"Function T()\n Dim a(2), i\n i = 1\n a(1) = 4\n S a(i)\n T = a(1)\nEnd Function\nSub S(x)\n i = 2\n x = x * 2\nEnd Sub",
        "T()", "Integer:8"},
    // The call shrinks the array, replaces it with a number or erases it: nothing is written back.
    {"a = Array(1, 2, 3)\nSub S(x)\n a = Array(0)\n x = 5\nEnd Sub\nS a(2)", "UBound(a) & a(0)", "String:00"},
    {"a = Array(1, 2, 3)\nSub S(x)\n a = 7\n x = 5\nEnd Sub\nS a(2)", "a", "Integer:7"},
    {"ReDim a(2)\nSub S(x)\n Erase a\n x = 5\nEnd Sub\nS a(1)\ny = 1", "y & IsArray(a)", "String:1True"},
    {"Function G()\n G = Array(1, 2)\nEnd Function\nSub S(x)\n x = 9\nEnd Sub\nS G()(0)\ny = 1", "y", "Integer:1"},
    {"Sub S(x)\n x = 9\nEnd Sub\nS Split(\"a b\")(1)\ny = 1", "y", "Integer:1"},
};
INSTANTIATE_TEST_SUITE_P(ByRefElements, Language, testing::ValuesIn(byRefElements));

// What panels may not use stays refused, with its own error.
const Case refused[] = {
    {"With x\nEnd With", "1", "error 1050@1"},
    {"x = New Thing", "1", "error 1050@1"},
    {"Property Get P\nEnd Property", "1", "error 1050@1"},
    {"Public Property Let P(v)\nEnd Property", "1", "error 1050@1"},
    {"x = 1\nPrivate Property Set P(v)\nEnd Property", "1", "error 1050@2"},
    {"ExecuteGlobal \"x = 1\"", "1", "error 1050@1"},
    {"Set o = GetObject(\"x\")", "1", "error 1050@1"},
    {"x = 1\nIf x Is Nothing Then y = 1", "1", "error 1050@2"},
};
INSTANTIATE_TEST_SUITE_P(Refused, Language, testing::ValuesIn(refused));

TEST(Engine, KeepsGlobalStateAcrossEvaluations)
{
    Engine engine;
    ASSERT_TRUE(engine.addCode("Dim count\ncount = 10\nFunction Bump(n)\n count = count + n\n Bump = count\nEnd Function"));
    Value v;
    ASSERT_TRUE(engine.eval("Bump(5)", &v));
    EXPECT_EQ(v.toLong(), 15);
    ASSERT_TRUE(engine.eval("Bump(1)", &v));
    EXPECT_EQ(v.toLong(), 16);
    // Later code sees what earlier code defined.
    ASSERT_TRUE(engine.addCode("Function Twice()\n Twice = Bump(0) * 2\nEnd Function"));
    ASSERT_TRUE(engine.eval("Twice()", &v));
    EXPECT_EQ(v.toLong(), 32);
}

TEST(Engine, EvalComparesRatherThanAssigns)
{
    Engine engine;
    ASSERT_TRUE(engine.addCode("x = 1"));
    Value v;
    ASSERT_TRUE(engine.eval("x = 2", &v));
    EXPECT_EQ(tabrin::vbscript::typeName(v), "Boolean");
    ASSERT_TRUE(engine.eval("x", &v));
    EXPECT_EQ(v.toLong(), 1);
}

TEST(Engine, FailedCodeRegistersNothing)
{
    Engine engine;
    EXPECT_FALSE(engine.addCode("Function F()\n F = 1\nEnd Function\nx = (\n"));
    EXPECT_TRUE(engine.lastError().compile);
    EXPECT_FALSE(engine.eval("F()"));
}

TEST(Engine, TimeOutStopsARunawayScriptAndReportsIt)
{
    Engine engine;
    engine.setTimeout(200);
    const auto start = std::chrono::steady_clock::now();
    // On Error Resume Next cannot keep a runaway script alive.
    EXPECT_FALSE(engine.addCode("On Error Resume Next\nSub Spin()\n Do\n  x = x + 1\n Loop\nEnd Sub\nSpin\ny = 1"));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(engine.lastError().number, tabrin::vbscript::ErrTimeout);
    EXPECT_EQ(engine.lastError().line, 4);
    // Far below forever, which the script would take unchecked.
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    // The engine stays usable, and the statement after the runaway never ran.
    Value v;
    ASSERT_TRUE(engine.eval("IsEmpty(y)", &v));
    EXPECT_TRUE(v.toBool());
}

// Hostile panel scripts: the time-out looks at the clock by the work done, not only by loop passes,
// also in straight-line code, and a script's strings and arrays have a cap.
struct Runaway {
    const char* name;
    std::string code;
    int timeoutMs;
    int error;
    std::size_t memoryLimit = 0;  // 0: the engine's own
};

class RunawayScript : public testing::TestWithParam<Runaway> {};

TEST_P(RunawayScript, StopsWithAClearError)
{
    const Runaway& r = GetParam();
    Engine engine;
    engine.setTimeout(r.timeoutMs);
    if (r.memoryLimit)
        engine.setMemoryLimit(r.memoryLimit);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(engine.addCode(r.code));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(engine.lastError().number, r.error) << engine.lastError().message();
    EXPECT_FALSE(engine.lastError().description.empty());
    // A time limit ends the script far below what it would take unchecked (forever, or minutes). A
    // memory cap shows in its error: the copying up to it takes what time the machine needs.
    if (r.timeoutMs > 0) {
        EXPECT_LT(elapsed, std::chrono::seconds(20));
    }
    // The engine stays usable.
    Value v;
    ASSERT_TRUE(engine.eval("1 + 1", &v));
    EXPECT_EQ(v.toLong(), 2);
}

std::string straightLines(int count)
{
    std::string code = "s = String(10000000, \"a\")\n";
    for (int i = 0; i < count; ++i)
        code += i % 2 ? "s = Replace(s, \"b\", \"a\")\n" : "s = Replace(s, \"a\", \"b\")\n";
    return code;
}

const Runaway runaways[] = {
    {"ReplaceLoop", "s = String(10000000, \"a\")\nDo\n s = Replace(s, \"a\", \"b\")\n s = Replace(s, \"b\", \"a\")\nLoop",
        300, tabrin::vbscript::ErrTimeout},
    // Far more than a fast machine does within the limit.
    {"StraightLines", straightLines(400), 300, tabrin::vbscript::ErrTimeout},
    {"CopiesIntoAnArray", "s = String(60000000, \"a\")\nDim a(99)\nFor i = 0 To 99\n a(i) = s & i\nNext", 0,
        tabrin::vbscript::ErrOutOfMemory},
    // Each pass copies a shared array on write.
    {"GrowingArrays", "Dim a(999)\nFor i = 0 To 999\n ReDim b(100000)\n a(i) = b\n a(i)(0) = i\nNext", 0,
        tabrin::vbscript::ErrOutOfMemory, 32 << 20},
    {"SearchOfALongNeedle", "s = String(4000000, \"a\")\nn = String(2000000, \"a\") & \"b\"\nx = InStr(s, n)", 300,
        tabrin::vbscript::ErrTimeout},
};
INSTANTIATE_TEST_SUITE_P(Limits, RunawayScript, testing::ValuesIn(runaways),
    [](const testing::TestParamInfo<Runaway>& info) { return std::string(info.param.name); });

// Only the memory cap ends the script: no time limit, which a slow machine would reach first.
void capOnly(Engine& engine, std::size_t cap)
{
    engine.setTimeout(0);
    engine.setMemoryLimit(cap);
}

TEST(Engine, MemoryCapIsCatchableAndGivesItsBytesBack)
{
    Engine engine;
    capOnly(engine, 20 << 20);
    // Out of memory is a run-time error like any other; dropping the strings frees the account.
    ASSERT_TRUE(engine.addCode("On Error Resume Next\ns = String(4000000, \"a\")\nDim a(9)\nFor i = 0 To 9\n"
                               " a(i) = s & i\nNext\ne = Err.Number\nErase a\nErr.Clear\nDim b(2)\nFor i = 0 To 2\n"
                               " b(i) = s & i\nNext\nf = Err.Number"));
    Value v;
    ASSERT_TRUE(engine.eval("e & \" \" & f", &v));
    EXPECT_EQ(v.toString(), "7 0");
}

// Bytes the process's heap holds now.
std::size_t heapInUse()
{
#if ZT_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// A script of a parameterised test, named for the test's name.
struct NamedScript {
    const char* name;
    const char* code;
};

class MemoryCap : public testing::TestWithParam<NamedScript> {};

// Each form would grow without end: the cap stops it once the heap really holds that much, headers,
// bounds and small strings included.
TEST_P(MemoryCap, HoldsWhatTheHeapReallyHolds)
{
    constexpr std::size_t cap = 8 << 20;
    Engine engine;
    capOnly(engine, cap);
    const std::size_t before = heapInUse();
    EXPECT_FALSE(engine.addCode(GetParam().code));
    const std::size_t held = heapInUse() - before;
    EXPECT_EQ(engine.lastError().number, tabrin::vbscript::ErrOutOfMemory) << engine.lastError().message();
    EXPECT_LT(held, cap + cap / 4);
}

const NamedScript hoards[] = {
    {"NestedArrays", "a = Array()\nDo\n a = Array(a)\nLoop"},
    {"NestedArraysByReDim", "Do\n ReDim b(0)\n b(0) = a\n a = b\nLoop"},
    {"NestedArraysBesideEmptyOnes", "a = Array()\nDo\n a = Array(a, Array())\nLoop"},
    {"EmptyArrays", "Dim a(99999)\nFor i = 0 To 99999\n a(i) = Array()\nNext\nDo\n a = Array(a)\nLoop"},
    {"ShortStrings", "Dim a(199999)\nFor i = 0 To 199999\n a(i) = CStr(i)\nNext\nDo\n a = Array(a)\nLoop"},
};
INSTANTIATE_TEST_SUITE_P(Limits, MemoryCap, testing::ValuesIn(hoards),
    [](const testing::TestParamInfo<NamedScript>& info) { return std::string(info.param.name); });

class FreeingAtTheCap : public testing::TestWithParam<NamedScript> {};

// A script that ran into the cap and handles the error frees its big array: letting go never needs
// room first, and what it lets go of can be taken again. The cap is filled with nested arrays, then
// with short strings, until not even an empty array fits.
TEST_P(FreeingAtTheCap, NeedsNoRoomAndGivesTheRoomBack)
{
    constexpr std::size_t cap = 24 << 20;
    Engine engine;
    capOnly(engine, cap);
    const std::size_t before = heapInUse();
    ASSERT_TRUE(engine.addCode(std::string("On Error Resume Next\nReDim big(1000000)\nbig(1000000) = 1\nDim h(3)\nc = Array()\n"
                                           "Do\n c = Array(c)\nLoop Until Err.Number <> 0\nFor i = 0 To 3\n h(i) = CStr(i)\nNext\n"
                                           "filled = Err.Number\n"
                                           "Err.Clear\n")
        + GetParam().code + "\nfreed = Err.Number\nErr.Clear\nReDim again(500000)\ntaken = Err.Number"))
        << engine.lastError().message();
    const std::size_t held = heapInUse() - before;
    Value v;
    ASSERT_TRUE(engine.eval("filled & \" \" & freed & \" \" & taken", &v));
    EXPECT_EQ(v.toString(), "7 0 0");
    // What stays charged is what the heap holds: an array shrunk in place holds no more than its size.
    EXPECT_LT(held, cap + cap / 4);
}

const NamedScript freeings[] = {
    {"Erase", "Erase big"},
    {"ReDimToOneElement", "ReDim big(0)"},
    {"ReDimWithoutElements", "ReDim big(-1)"},
    {"ReDimPreserveSmaller", "ReDim Preserve big(10)\nbig(10) = big(10) + 1"},
    {"EmptyAssigned", "big = Empty"},
    {"NothingSet", "Set big = Nothing"},
    {"EraseInAProcedure", "Sub Free()\n Erase big\nEnd Sub\nFree"},
};
INSTANTIATE_TEST_SUITE_P(Limits, FreeingAtTheCap, testing::ValuesIn(freeings),
    [](const testing::TestParamInfo<NamedScript>& info) { return std::string(info.param.name); });

// At the cap, a ReDim without room for its new size: without Preserve the array's own elements are
// gone first (it is left as Erase leaves it), with Preserve nothing changes, and a shared array stays
// as it is; Mid changes text the variable holds alone in place and needs no room. The results are
// read once the cap has room again.
TEST(Engine, WhatAStatementAtTheCapLeaves)
{
    const Case cases[] = {
        {"ReDim a(3)\na(3) = 5\nFill\nReDim a(100000)\ne = Err.Number\nErr.Clear\nu = UBound(a)\nk = Err.Number",
            "e & \" \" & IsArray(a) & \" \" & k", "7 True 9"},
        {"ReDim a(3)\na(3) = 5\nFill\nReDim Preserve a(100000)\ne = Err.Number", "e & \" \" & UBound(a) & a(3)",
            "7 35"},
        {"ReDim a(3)\na(3) = 5\nb = a\nFill\nReDim a(100000)\ne = Err.Number", "e & \" \" & UBound(a) & a(3) & b(3)",
            "7 355"},
        {"a = String(100000, \"x\")\nFill\nReDim a(100000)\ne = Err.Number", "e & \" \" & IsEmpty(a)", "7 True"},
        {"a = String(100000, \"x\")\nFill\nMid(a, 2, 3) = \"abc\"\ne = Err.Number", "e & \" \" & Left(a, 5) & Len(a)",
            "0 xabcx100000"},
    };
    for (const Case& c : cases) {
        Engine engine;
        capOnly(engine, 1 << 20);
        ASSERT_TRUE(engine.addCode(std::string("Dim f, g(3)\nSub Fill()\n On Error Resume Next\n Do\n  f = Array(f)\n"
                                               " Loop Until Err.Number <> 0\n For i = 0 To 3\n  g(i) = CStr(i)\n Next\n"
                                               " Err.Clear\nEnd Sub\n"
                                               "On Error Resume Next\n")
            + c.code + "\nf = Empty\nErase g"))
            << engine.lastError().message();
        Value v;
        ASSERT_TRUE(engine.eval(c.expression, &v)) << engine.lastError().message();
        EXPECT_EQ(v.toString(), c.expected) << c.code;
    }
}

TEST(Engine, ErrorsCarryTheLineOfTheAddedCode)
{
    Engine engine;
    EXPECT_FALSE(engine.addCode("x = 1\ny = 1 / 0", 40));
    EXPECT_EQ(engine.lastError().line, 41);
    EXPECT_EQ(engine.lastError().message(), "VBScript runtime error 11 at line 41: Division by zero");
    // The division runs after Zero returned: the line is the caller's.
    Engine called;
    EXPECT_FALSE(called.addCode("Function Zero()\n Zero = 0\nEnd Function\ny = 1 / Zero()", 40));
    EXPECT_EQ(called.lastError().message(), "VBScript runtime error 11 at line 43: Division by zero");
}

TEST(Engine, DeepNestingIsRefusedNotRecursed)
{
    Engine engine;
    std::string deep = "x = " + std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_FALSE(engine.addCode(deep));
    EXPECT_EQ(engine.lastError().number, tabrin::vbscript::ErrOutOfStack);
    std::string ifs;
    for (int i = 0; i < 5000; ++i)
        ifs += "If 1 Then\n";
    EXPECT_FALSE(engine.addCode(ifs));
}

// The main thread's 8 MB, and threads of 4 MB, 1 MB and 256 KB: the engine's limits follow the stack
// the thread has, also in the sanitizer build.
constexpr std::size_t Stacks[] = {0, 4u << 20, 1u << 20, 256u << 10};

// Far past any limit: each would recurse once per link, enough to overflow the main thread's stack.
constexpr int Links = 100000;

struct DeepForm {
    const char* name;
    std::string code;
    const char* expected;  // "compile|runtime N@line", or "ok"
};

class DeepScript : public testing::TestWithParam<DeepForm> {};

TEST_P(DeepScript, StopsWithItsErrorNotACrash)
{
    const DeepForm& form = GetParam();
    for (const std::size_t stack : Stacks) {
        std::string outcome;
        onStack(stack, [&] {
            Engine engine;
            engine.setTimeout(0);
            if (engine.addCode(form.code)) {
                outcome = "ok";
                return;
            }
            const tabrin::vbscript::ScriptError& e = engine.lastError();
            outcome = std::string(e.compile ? "compile " : "runtime ") + std::to_string(e.number) + "@"
                + std::to_string(e.line);
        });
        EXPECT_EQ(outcome, form.expected) << "stack " << stack;
    }
}

const DeepForm deepForms[] = {
    {"IndexChain", "Dim x\ny = x" + repeated("(0)", Links), "compile 28@2"},
    {"MemberChain", "y = a" + repeated(".b", Links), "compile 28@1"},
    {"MemberCallChain", "y = a" + repeated(".b(1)", Links), "compile 28@1"},
    {"CallStatementMembers", "x = 1\na" + repeated(".b", Links) + " 1", "compile 28@2"},
    {"Sum", "x = 1\ny = x" + repeated(" + x", Links), "compile 28@2"},
    {"ProductByALiteral", "x = 1\ny = x" + repeated(" * 1", Links), "compile 28@2"},
    {"Concatenation", "x = 1\ny = x" + repeated(" & x", Links), "compile 28@2"},
    {"Comparison", "x = 1\ny = x" + repeated(" = x", Links), "compile 28@2"},
    {"LogicalOperators", "x = 1\ny = x" + repeated(" Xor x", Links), "compile 28@2"},
    {"OneLineIfs", "x = 1\n" + repeated("If x Then ", Links) + "y = 1", "compile 28@2"},
    {"OneLineElseIfs", "x = 1\nIf x Then y = 1" + repeated(" Else If x Then y = 1", Links), "compile 28@2"},
    // Freed one after another when the variable lets go of the outermost.
    {"ArraysInArrays", "a = Array()\nFor i = 1 To 200000\n a = Array(a)\nNext\na = Empty", "ok"},
};
INSTANTIATE_TEST_SUITE_P(Limits, DeepScript, testing::ValuesIn(deepForms),
    [](const testing::TestParamInfo<DeepForm>& info) { return std::string(info.param.name); });

// A host member that runs the script again `levels` times (0: without end), each run adding one: the
// runs nested through the host share the thread's stack.
class Repeater : public tabrin::vbscript::HostObject {
public:
    Repeater(Engine& e, int levels) : engine(e), levels(levels) {}
    int findMember(std::string_view name) const override { return name == "again" ? 0 : -1; }
    Value invoke(int, std::span<const Value>) override
    {
        if (levels > 0 && ++depth == levels)
            return Value::longValue(0);
        Value v;
        if (!engine.eval("Again + 1", &v))
            tabrin::vbscript::raise(engine.lastError().number);
        return v;
    }
    Engine& engine;
    int levels, depth = 0;
};

TEST(Engine, RunsNestedThroughTheHostRunOutOfStackSpace)
{
    for (const std::size_t stack : Stacks) {
        std::string outcome;
        onStack(stack, [&] {
            Engine engine;
            Repeater host(engine, 0);
            engine.addObject("ZT", &host, true);
            outcome = engine.addCode("x = 1\nZT.Again") ? "ok" : engine.lastError().message();
        });
        EXPECT_EQ(outcome, "VBScript runtime error 28 at line 2: Out of stack space") << "stack " << stack;
    }
}

std::string recursion(const std::string& extra, const std::string& depth)
{
    return "Function F(n)\n If n = 0 Then\n  F = 0\n Else\n  F = F(n - 1) + 1" + extra
        + "\n End If\nEnd Function\nx = F(" + depth + ")";
}

// 990 terms that add nothing, evaluated on every level.
const std::string manyTerms = repeated(" + (n - n)", 990);

struct StackForm {
    const char* name;
    std::string code;
    int hostLevels;        // the depth of runs nested through the host; -1: no host
    const char* expected;  // x after the code ran, unless it ran out of stack
    bool everywhere;       // shallow enough to give x on every stack
};

class StackOfTheThread : public testing::TestWithParam<StackForm> {};

// Recursion and re-entry give their value or Out of stack space on any stack, never a crash; what a
// small stack holds still runs.
TEST_P(StackOfTheThread, EndsWithTheValueOrOutOfStackSpace)
{
    const StackForm& form = GetParam();
    for (const std::size_t stack : Stacks) {
        std::string outcome;
        onStack(stack, [&] {
            Engine engine;
            engine.setTimeout(0);
            Repeater host(engine, form.hostLevels);
            if (form.hostLevels >= 0)
                engine.addObject("ZT", &host, true);
            if (!engine.addCode(form.code)) {
                outcome = engine.lastError().message();
                return;
            }
            Value x;
            outcome = engine.eval("x", &x) ? x.toString() : engine.lastError().message();
        });
        if (form.everywhere || outcome.find("error 28 at line") == std::string::npos) {
            EXPECT_EQ(outcome, form.expected) << "stack " << stack;
        }
    }
}

const StackForm stackForms[] = {
    {"ShallowRecursion", recursion("", "20"), -1, "20", true},
    {"ShallowReentry", "x = ZT.Again", 20, "19", true},
    {"Recursion", recursion("", "999"), -1, "999", false},
    {"RecursionOfLongExpressions", recursion(manyTerms, "999"), -1, "999", false},
    {"Reentry", "x = ZT.Again", 1000, "999", false},
    {"EndlessRecursion", "Function F(n)\n F = F(n - 1) + 1\nEnd Function\nx = F(1)", -1, "", false},
    {"EndlessRecursionOfLongExpressions", "Function F(n)\n F = F(n - 1) + 1" + manyTerms + "\nEnd Function\nx = F(1)",
        -1, "", false},
    {"EndlessReentry", "x = ZT.Again", 0, "", false},
    // One expression of the deepest tree the parser reads, at the top.
    {"DeepestExpression", "n = 1\nx = n" + repeated(" + n", 998), -1, "999", false},
};
INSTANTIATE_TEST_SUITE_P(Limits, StackOfTheThread, testing::ValuesIn(stackForms),
    [](const testing::TestParamInfo<StackForm>& info) { return std::string(info.param.name); });

class Recorder : public tabrin::vbscript::HostObject {
public:
    int findMember(std::string_view name) const override
    {
        if (name == "put")
            return 0;
        if (name == "twice")
            return 1;
        return -1;
    }
    Value invoke(int member, std::span<const Value> args) override
    {
        if (member == 0) {
            for (const Value& a : args)
                seen.push_back(a.toString());
            return {};
        }
        if (args.size() != 1)
            tabrin::vbscript::raise(tabrin::vbscript::ErrWrongArguments);
        return Value::longValue(args[0].toLong() * 2);
    }
    std::vector<std::string> seen;
};

TEST(Engine, HostObjectIsReachedByNameAndByItsMembers)
{
    Engine engine;
    Recorder host;
    engine.addObject("ZT", &host, true);
    ASSERT_TRUE(engine.addCode("ZT.Put 1, \"a\"\nPut 2\nzt.put(3)\nx = Twice(21) + ZT.Twice(1)"));
    EXPECT_EQ(host.seen, (std::vector<std::string>{"1", "a", "2", "3"}));
    Value v;
    ASSERT_TRUE(engine.eval("x", &v));
    EXPECT_EQ(v.toLong(), 44);
    EXPECT_FALSE(engine.eval("ZT.Nothere(1)"));
    EXPECT_EQ(engine.lastError().number, tabrin::vbscript::ErrNoSuchMember);
    ASSERT_TRUE(engine.addCode("On Error Resume Next\nx = Twice(1, 2)\ne = Err.Number"));
    ASSERT_TRUE(engine.eval("e", &v));
    EXPECT_EQ(v.toLong(), tabrin::vbscript::ErrWrongArguments);
}

TEST(Engine, MsgBoxGoesToTheHandler)
{
    Engine engine;
    std::vector<std::string> shown;
    engine.setMessageHandler([&](const std::string& text) { shown.push_back(text); });
    ASSERT_TRUE(engine.addCode("MsgBox \"gain \" & 5"));
    EXPECT_EQ(shown, std::vector<std::string>{"gain 5"});
}

}  // namespace
