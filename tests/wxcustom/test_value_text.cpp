// Value texts, text validation, layout checks and label rules: logic that needs no display.
#include <gtest/gtest.h>
#include <wx/defs.h>

#include "GuiCommon_ui.h"
#include "GuiLayoutSpec_ui.h"
#include "GuiValueText.h"
#include "MenuManager_ui.h"

using namespace glx;

// Hours run from 0 to 23 and may have one digit; minutes and the optional seconds need two digits.
// Outer blanks are dropped, but any other extra text fails.
TEST(TimeText, ParsesOnlyValid24HourTimes) {
    struct Row {
        const char* text;
        std::optional<TimeOfDay> expected;
    } rows[] = {
        {"07:05", TimeOfDay{7, 5, 0}},
        {"7:05", TimeOfDay{7, 5, 0}},
        {" 12:30 ", TimeOfDay{12, 30, 0}},
        {"23:59:59", TimeOfDay{23, 59, 59}},
        {"00:00", TimeOfDay{0, 0, 0}},
        {"24:00", std::nullopt},
        {"12:60", std::nullopt},
        {"12:30:60", std::nullopt},
        {"12:5", std::nullopt},
        {"123:00", std::nullopt},
        {"12-30", std::nullopt},
        {"12:30:", std::nullopt},
        {"", std::nullopt},
        {"ab:cd", std::nullopt},
        {"12:30 pm", std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(ParseTimeText(r.text), r.expected);
    }
    // The second argument decides whether seconds are written; each part is padded to two digits.
    EXPECT_EQ(FormatTimeText({7, 5, 9}, false), "07:05");
    EXPECT_EQ(FormatTimeText({7, 5, 9}, true), "07:05:09");
}

// A typed digit overwrites the digit at the cursor and returns the new text and cursor. A colon
// under the cursor is skipped, so cursor 2 in "12:30" writes the first minute digit. A digit that
// cannot start a valid field, or a cursor past the end, gives nothing.
TEST(TimeText, TypingOverwritesDigitsAndKeepsTheTimeValid) {
    struct Row {
        const char* text;
        long cursor;
        char digit;
        std::optional<TimeEdit> expected;
    } rows[] = {
        {"12:30", 0, '2', TimeEdit{"22:30", 1}},
        {"12:30", 2, '4', TimeEdit{"12:40", 4}},  // the colon is skipped
        {"15:00", 0, '2', TimeEdit{"20:00", 1}},  // "25" would be no hour: the second digit clears
        {"22:30", 1, '5', std::nullopt},          // second digit cannot make 25
        {"12:30", 3, '7', std::nullopt},          // no minute begins with 7
        {"12:30", 5, '1', std::nullopt},          // past the end
        {"12:30:00", 6, '4', TimeEdit{"12:30:40", 7}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " @" + std::to_string(r.cursor) + " " + r.digit);
        EXPECT_EQ(TypeTimeDigit(r.text, r.cursor, r.digit), r.expected);
    }
    // Backspace at cursor 3 steps back over the colon and zeroes the hour's second digit, leaving
    // the cursor at 1; Delete on the colon zeroes the next digit and puts the cursor at 3.
    EXPECT_EQ(ClearTimeDigit("12:30", 3, true), (TimeEdit{"10:30", 1}));   // Backspace after the colon
    EXPECT_EQ(ClearTimeDigit("12:30", 2, false), (TimeEdit{"12:00", 3}));  // Delete on the colon

    // Each field wraps on its own: hour 23 plus one gives 0, and second 59 plus one gives 0
    // without carrying into the minute.
    EXPECT_EQ(StepTimeField({23, 0, 0}, TimeField::Hour, 1), (TimeOfDay{0, 0, 0}));
    EXPECT_EQ(StepTimeField({5, 0, 0}, TimeField::Minute, -1), (TimeOfDay{5, 59, 0}));
    EXPECT_EQ(StepTimeField({5, 59, 59}, TimeField::Second, 1), (TimeOfDay{5, 59, 0}));
    // A cursor right after a field's digits still belongs to that field; position 7 is the minute
    // when seconds are hidden and the second when they are shown.
    EXPECT_EQ(TimeFieldAt(2, false), TimeField::Hour);
    EXPECT_EQ(TimeFieldAt(5, false), TimeField::Minute);
    EXPECT_EQ(TimeFieldAt(7, false), TimeField::Minute);
    EXPECT_EQ(TimeFieldAt(7, true), TimeField::Second);
}

// Single-digit months and days parse. Leap days follow the century rule, so 1900-02-29 fails.
// Two-digit years, slashes and days past the month's end are refused.
TEST(DateText, ParsesValidDatesAndClampsIntoTheDateboxRange) {
    EXPECT_EQ(ParseDateText("2020-02-29"), (CalendarDate{2020, 2, 29}));
    EXPECT_EQ(ParseDateText("2021-3-7"), (CalendarDate{2021, 3, 7}));
    for (const char* bad : {"2021-02-29", "1900-02-29", "2021-13-01", "2021-04-31", "21-01-01", "2021/01/01", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseDateText(bad));
    }
    // Dates outside the datebox range come back as its nearest end; dates inside are unchanged.
    EXPECT_EQ(ClampDate({1969, 12, 31}), DATEBOX_MIN_DATE);
    EXPECT_EQ(ClampDate({2038, 1, 1}), DATEBOX_MAX_DATE);
    EXPECT_EQ(ClampDate({2000, 6, 15}), (CalendarDate{2000, 6, 15}));
    EXPECT_EQ(FormatDateText({2037, 1, 2}), "2037-01-02");
}

// Arguments are text, minimum, maximum and last good value. Empty or blank text takes the minimum
// without a warning. Anything out of range, signed, partly numeric, in exponent form or too large
// for an int gives the last good value with the warning flag.
TEST(NumberText, LeavingTheFieldTakesValuesInRangeAndRefusesEverythingElse) {
    // The bulletin switch time: limits 5 and 60, last good value 20.
    struct Row {
        const char* text;
        NumberCommit expected;
    } rows[] = {
        {"45", {45, false}},
        {" 7 ", {7, false}},
        {"60", {60, false}},
        {"5", {5, false}},
        {"", {5, false}},
        {"   ", {5, false}},
        {"3", {20, true}},
        {"61", {20, true}},
        {"-5", {20, true}},
        {"abc", {20, true}},
        {"4x", {20, true}},
        {"1e3", {20, true}},
        {"99999999999999999999999", {20, true}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(ResolveNumberText(r.text, 5, 60, 20), r.expected);
    }
    // The digit count of the maximum is the field's character limit.
    EXPECT_EQ(DigitCount(365), 3);
    EXPECT_EQ(DigitCount(60), 2);
    // Only digits, editing keys, arrows and Tab pass; signs, space, dot, paste and Return are
    // refused.
    for (int key : std::vector<int>{'0', '9', WXK_BACK, WXK_DELETE, WXK_LEFT, WXK_RIGHT, WXK_UP, WXK_DOWN, WXK_TAB})
        EXPECT_TRUE(IsAcceptedNumberKey(key)) << key;
    for (int key : std::vector<int>{'a', '-', '+', ' ', '.', WXK_CONTROL_V, WXK_RETURN})
        EXPECT_FALSE(IsAcceptedNumberKey(key)) << key;
}

TEST(ValidateText, CountsCharactersWithoutLineFeedsAndLimitsLines) {
    const std::string line10 = "abcdefghij";
    const std::string threeLines = line10 + "\n" + line10 + "\n" + line10;  // 32 characters, real length 30
    struct Row {
        std::string text;
        int maxLength;
        int maxLines;
        bool strict;
        ErrorInfo expected;
    } rows[] = {
        {threeLines, 30, 0, true, std::nullopt},
        {threeLines, 29, 0, true, WordRef{"text_too_long", {"29"}}},
        {threeLines, 29, 2, false, WordRef{"too_many_lines", {"2"}}},
        {std::string(50, 'x') + "\n" + std::string(50, 'y'), 8, 12, false, std::nullopt},
        {"a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl", 8, 12, false, std::nullopt},  // 12 lines
        {"a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm", 8, 12, false, WordRef{"too_many_lines", {"12"}}},
        {std::string(9, 'x'), 8, 12, false, WordRef{"text_too_long", {"8"}}},  // one line: length counts
        {"\xc3\xa9\xc3\xa9\xc3\xa9", 3, 0, true, std::nullopt},                // characters, not bytes
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(GuiCommon::ValidateText(r.text, r.maxLength, r.maxLines, r.strict), r.expected);
    }
    // A fifth argument replaces the message key of the length error.
    EXPECT_EQ(GuiCommon::ValidateText("too long", 3, 0, true, "name_too_long"), (WordRef{"name_too_long", {"3"}}));
}

// By default lines are trimmed and empty ones dropped. A comment character drops lines that start
// with it. The second argument keeps empty lines, including the one after the final line feed. The
// fourth keeps the blanks.
TEST(TextLines, StripsDropsEmptyAndCommentLines) {
    const char* text = " a \n\n# note\n b\t\n";
    EXPECT_EQ(SplitTextLines(text), (std::vector<std::string>{"a", "# note", "b"}));
    EXPECT_EQ(SplitTextLines(text, false, '#'), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitTextLines(text, true, '#'), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(SplitTextLines(text, false, std::nullopt, false), (std::vector<std::string>{" a ", "# note", " b\t"}));
}

// Values follow from the arithmetic: TO_LEFT gives 20 + 5, TO_RIGHT gives 20 + 50 + 5, and the _S
// rules end the control's own 40 at that edge (20 - 40 - 5, 20 + 50 - 40 - 5). BoundaryCoord gives
// 300 - 10 - 75.
TEST(RelativeRules, ComputeEachRuleFromTargetAndOwnSize) {
    // Target starts at 20 and is 50 long; the new control is 40 long; offset 5.
    EXPECT_EQ(RelativeCoord(UIK_RELA_TO_LEFT, 20, 50, 40, 5), 25);
    EXPECT_EQ(RelativeCoord(UIK_RELA_TO_LEFT_S, 20, 50, 40, 5), -25);
    EXPECT_EQ(RelativeCoord(UIK_RELA_TO_RIGHT, 20, 50, 40, 5), 75);
    EXPECT_EQ(RelativeCoord(UIK_RELA_TO_RIGHT_S, 20, 50, 40, 5), 25);
    EXPECT_EQ(BoundaryCoord(300, 10, 75), 215);
}

namespace {
// A position is set because an element without one is an error of its own.
GuiElement Elem(std::string name, std::string type = "panel") {
    GuiElement e;
    e.name = std::move(name);
    e.type = std::move(type);
    e.pos = wxPoint(0, 0);
    return e;
}
}  // namespace

// Each layout holds exactly one fault. An element without a name is known by its index, "#1".
// Parents and relative targets must be earlier elements. Notebook page names share the element
// names, and so can clash.
TEST(LayoutSpecCheck, NamesTheElementOfEveryProblem) {
    struct Row {
        const char* what;
        GuiElementList layout;
        std::string element;
        std::string message;
    };
    GuiElement noPos = Elem("no_pos");
    noPos.pos.reset();
    GuiElement badParent = Elem("child");
    badParent.parent = std::string("later");
    GuiElement selfParent = Elem("self");
    selfParent.parent = std::string("self");
    GuiElement badTarget = Elem("rel");
    badTarget.relativePositionX = UIK_RELA_TO_RIGHT;
    badTarget.relativeTargetX = "nowhere";
    GuiElement badRule = Elem("rule");
    badRule.relativePositionY = 6;
    GuiElement limits = Elem("spin", "spin_ctrl");
    limits.minValue = 10;
    limits.maxValue = 1;
    GuiElement book = Elem("book", "notebook");
    book.pageList = {Elem("page"), Elem("first")};
    std::vector<Row> rows = {
        {"unknown type", {Elem("first"), Elem("odd", "gauge")}, "odd", "unknown element type \"gauge\""},
        {"no type", {Elem("untyped", "")}, "untyped", "element has no type"},
        {"no name", {Elem("first"), Elem("")}, "#1", "element has no name"},
        {"no position", {noPos}, "no_pos", "element has no position"},
        {"duplicate", {Elem("first"), Elem("first")}, "first", "duplicate element name \"first\""},
        {"parent later", {badParent, Elem("later")}, "child", "parent \"later\" is no earlier element"},
        {"parent itself", {selfParent}, "self", "parent \"self\" is no earlier element"},
        {"target missing",
         {Elem("a"), badTarget},
         "rel",
         "relative target \"nowhere\" on the x axis is no earlier element"},
        {"rule unknown", {badRule}, "rule", "unknown relative rule 6 on the y axis"},
        {"customized without creator", {Elem("c", "customized")}, "c", "customized element has no creator"},
        {"limits reversed", {limits}, "spin", "minimum 10 is above maximum 1"},
        {"page name taken", {Elem("first"), book}, "first", "duplicate element name \"first\""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto errors = CheckLayoutSpec(r.layout);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].element, r.element);
        EXPECT_EQ(errors[0].message, r.message);
    }

    // A child may name a page of an earlier notebook as its parent, and a relative target may be
    // any earlier element.
    GuiElement childOfPage = Elem("inside");
    childOfPage.parent = std::string("page");
    GuiElement rel = Elem("rel");
    rel.relativePositionX = UIK_RELA_TO_RIGHT;
    rel.relativeTargetX = "first";
    GuiElement book2 = Elem("book", "notebook");
    book2.pageList = {Elem("page")};
    EXPECT_TRUE(CheckLayoutSpec({Elem("first"), rel, book2, childOfPage}).empty());
}

// For an English label, '&' goes before the character at the index. Otherwise the English text's
// character at that index, in upper case, is added as "(&C)"; index 13 of "GLX Designer Utility"
// gives "(&U)".
TEST(MenuLabels, AcceleratorGoesBeforeTheIndexedCharacter) {
    struct Row {
        const char* text;
        const char* english;
        int index;
        bool inEnglish;
        const char* expected;
    } rows[] = {
        {"Close", "Close", 0, true, "&Close"},
        {"Get Email History", "Get Email History", 4, true, "Get &Email History"},
        {"Espa\xc3\xb1ol", "Espa\xc3\xb1ol", 2, true, "Es&pa\xc3\xb1ol"},
        {"Fermer", "Close", 0, false, "Fermer(&C)"},
        {"Werkzeug", "GLX Designer Utility", 13, false, "Werkzeug(&U)"},
        // Indexes count characters: the four Chinese characters are one each.
        {"\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87 (Simplified Chinese)",
         "\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87 (Simplified Chinese)", 17, true,
         "\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87 (Simplified &Chinese)"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expected);
        EXPECT_EQ(MenuManager::MakeAccelLabel(r.text, r.english, r.index, r.inEnglish), r.expected);
    }
}

// A sub menu needs a menu or a spec. The check also reaches nested specs and finds the inner sub
// menu that has neither. A separator title passes even when marked as a sub menu.
TEST(MenuSpecCheck, SubMenuNeedsMenuOrSpecAndSeparatorIgnoresOtherKeys) {
    MenuItemSpec sub{.title = "Get App Log", .isSub = true};
    EXPECT_EQ(MenuManager::CheckMenuSpec({sub}), "No valid key of sub menu for menu manager");
    MenuItemSpec nested{.title = "Outer", .isSub = true, .subSpec = {MenuItemSpec{.title = "Inner", .isSub = true}}};
    EXPECT_EQ(MenuManager::CheckMenuSpec({nested}), "No valid key of sub menu for menu manager");
    MenuItemSpec sepa{.title = MENU_SEPA, .isSub = true};
    EXPECT_FALSE(MenuManager::CheckMenuSpec({sepa}));
}
