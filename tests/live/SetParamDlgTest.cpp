/*
 * Drives `CSetParamDlg` through its controls, found by numeric id. Warnings and questions are
 * captured through the dialog's sinks instead of being shown. The tests check what a new or loaded
 * block shows and how typing and OK each refuse bad values. They also cover what `Param` holds
 * after an accepted OK, which groups each model shows, whether texts fit in both editions, and
 * saving and loading templates. Each `Dialog` fixture is shown on construction, so visibility and
 * focus checks refer to a live window.
 */
#include "live/CSetParamDlg.h"
#include "model/DeviceModel.h"
#include "tests/common/ClippedTexts.h"
#include "tests/common/ScopedEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QApplication& App()
{
    // Made by the test program's main before any test.
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

struct Dialog
{
    // The -480 passed to the dialog reappears as `Param.TzBias` after OK. The sink appends each
    // warning to `messages` and ignores the bool. `Param` is set before `show()`, and the boxes
    // then show that block.
    explicit Dialog(int type, TestParam block = {}) : dlg(type, -480)
    {
        App();
        dlg.SetMessageSink([this](const QString& text, bool) { messages << text; });
        dlg.Param = block;
        dlg.show();
    }
    // `qobject_cast` gives null when the control with this id is not a `T`.
    template <typename T> T* Box(int id) const { return qobject_cast<T*>(dlg.Control(id)); }
    CSetParamDlg dlg;
    QStringList messages;
};

TEST(SetParamDlg, NewInstrumentOpensWithDefaults)
{
    Dialog d(DeviceLQ310);
    // Ids used throughout: 1022 address, 1116 total records, 1035 interval, 1024 interval unit,
    // 1036/1037 temperature limits, 1240/1241 humidity limits, 1046 run duration.
    EXPECT_EQ(d.Box<QLineEdit>(1022)->text(), "1");
    EXPECT_EQ(d.Box<QComboBox>(1116)->currentText(), "100");
    EXPECT_EQ(d.Box<QComboBox>(1116)->count(), 11);
    EXPECT_EQ(d.Box<QLineEdit>(1035)->text(), "5");
    EXPECT_EQ(d.Box<QComboBox>(1024)->currentText(), "Sec");
    EXPECT_EQ(d.Box<QComboBox>(1117)->currentText(), "Testing");
    EXPECT_EQ(d.Box<QLineEdit>(1036)->text(), "0");
    EXPECT_EQ(d.Box<QLineEdit>(1037)->text(), "70");
    EXPECT_EQ(d.Box<QLineEdit>(1240)->text(), "10");
    EXPECT_EQ(d.Box<QLineEdit>(1241)->text(), "95");
    // 100 records every 5 seconds take 500 s, shown as 8 minutes 20 seconds with the trailing
    // space the text builder adds.
    EXPECT_EQ(d.Box<QLabel>(1046)->text(), "8Minutes 20Seconds ");
    EXPECT_TRUE(d.messages.isEmpty());

    Dialog sound(DeviceLQ535);
    // The sound level meter's noise limits live in their own boxes, 2001 and 2002.
    EXPECT_EQ(sound.Box<QLineEdit>(2001)->text(), "30");
    EXPECT_EQ(sound.Box<QLineEdit>(2002)->text(), "130");
}

TEST(SetParamDlg, FahrenheitLimitsWarnThenSendCelsius)
{
    Dialog d(DeviceLQ310);
    d.Box<QLineEdit>(1036)->setText("-10");
    d.Box<QLineEdit>(1037)->setText("40");
    // 1244 selects Fahrenheit and 1238 is the unit label. -10 °C and 40 °C become 14 and 104.
    d.Box<QRadioButton>(1244)->click();
    EXPECT_EQ(d.Box<QLabel>(1238)->text(), "℉");
    // The typed limits keep their meaning in the new unit.
    EXPECT_EQ(d.Box<QLineEdit>(1036)->text(), "14");
    EXPECT_EQ(d.Box<QLineEdit>(1037)->text(), "104");
    // Clicking the radio that is already checked must not convert a second time, so 104 stays 104.
    d.Box<QRadioButton>(1244)->click();
    EXPECT_EQ(d.Box<QLineEdit>(1037)->text(), "104");
    EXPECT_TRUE(d.messages.isEmpty());
    // While typing, 32 passes and 212 warns once. The Fahrenheit range ends at 176, which is 80
    // °C.
    d.Box<QLineEdit>(1036)->setText("32");
    d.Box<QLineEdit>(1037)->setText("212");
    ASSERT_EQ(d.messages.size(), 1);
    // The text is compared exactly, zero width spaces included. This message has two, the one in
    // the LQ6000 test has one.
    EXPECT_EQ(d.messages[0],
              QString::fromUtf8("The value range \u200B\u200Bshould be between -40-176!"));
    // 212 F is beyond what the instrument keeps: OK refuses it.
    d.dlg.accept();
    EXPECT_EQ(d.dlg.result(), QDialog::Rejected);
    EXPECT_EQ(d.messages.back(), "High temperature alarm: Enter an integer between -40 and 176.");
    d.Box<QLineEdit>(1037)->setText("176");
    d.dlg.accept();
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
    // Stored as (°C + 40) * 10: 32 °F is 0 °C, giving 400, and 176 °F is 80 °C, giving 1200. Unary
    // plus hands `EXPECT_EQ` a plain integer value instead of a reference to the field.
    EXPECT_EQ(+d.dlg.Param.AlarmLow, 400);
    EXPECT_EQ(+d.dlg.Param.AlarmHigh, 1200);

    // And back: Celsius limits typed after switching are converted too.
    Dialog back(DeviceLQ310);
    // The reverse way: limits typed in Fahrenheit are converted when Celsius (1243) is chosen
    // again.
    back.Box<QRadioButton>(1244)->click();
    back.Box<QLineEdit>(1036)->setText("14");
    back.Box<QLineEdit>(1037)->setText("104");
    back.Box<QRadioButton>(1243)->click();
    EXPECT_EQ(back.Box<QLineEdit>(1036)->text(), "-10");
    EXPECT_EQ(back.Box<QLineEdit>(1037)->text(), "40");
}

TEST(SetParamDlg, LoadedBlockIsShownWithinLimits)
{
    TestParam block = DefaultBlock(DeviceLQ310);
    // The loaded values are out of range: 30000 records is above this model's 21000 and address 0
    // is below 1. The boxes show them clamped. `SettingTime` is not on the form and must pass
    // through OK unchanged.
    block.SettingTime = 1700000000;
    block.TotalRec = 30000;
    block.Address = 0;
    Dialog d(DeviceLQ310, block);
    EXPECT_EQ(d.Box<QLineEdit>(1022)->text(), "1");
    EXPECT_EQ(d.Box<QComboBox>(1116)->currentText(), "21000");
    // A count beyond the model's maximum is refused, not cut down silently.
    d.Box<QComboBox>(1116)->setEditText("99999");
    d.dlg.accept();
    EXPECT_EQ(d.dlg.result(), QDialog::Rejected);
    EXPECT_EQ(d.messages.back(), "Total records: Enter an integer between 1 and 21000.");
    d.Box<QComboBox>(1116)->setEditText("21000");
    d.dlg.accept();
    EXPECT_EQ(+d.dlg.Param.TotalRec, 21000);
    EXPECT_EQ(+d.dlg.Param.SettingTime, 1700000000u);

    // The top end clamps the same way: 255 is shown as 254.
    block.Address = 255;
    Dialog high(DeviceLQ310, block);
    EXPECT_EQ(high.Box<QLineEdit>(1022)->text(), "254");
}

TEST(SetParamDlg, TypingChecksWarnAndOkChecksKeepTheDialogOpen)
{
    Dialog d(DeviceLQ6000);
    // Unit index 2 limits the interval to 1..24, so typing 30 warns at once.
    d.Box<QComboBox>(1024)->setCurrentIndex(2);
    d.Box<QLineEdit>(1035)->setText("30");
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_EQ(d.messages[0], QString::fromUtf8("The value range \u200Bshould be between 1-24!"));
    d.Box<QLineEdit>(1035)->setText("5");
    // After Default the CO2 limit is 0, outside 1..9999.
    d.dlg.accept();
    EXPECT_EQ(d.dlg.result(), QDialog::Rejected);
    EXPECT_EQ(d.messages.back(), "CO2 alarm: Enter an integer between 1 and 9999.");
    d.Box<QLineEdit>(1092)->setText("800");
    d.dlg.accept();
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
    // After OK, the CO2 limit, the -480 bias given to the dialog and the interval 5 with unit
    // index 2 are all in `Param`.
    EXPECT_EQ(Co2AlarmOf(d.dlg.Param), 800);
    EXPECT_EQ(+d.dlg.Param.TzBias, -480);
    EXPECT_EQ(d.dlg.Param.Interval, 5);
    EXPECT_EQ(d.dlg.Param.IntervalUnit, 2);
}

TEST(SetParamDlg, OkSendsNothingUntilEveryFieldPasses)
{
    TestParam block = DefaultBlock(DeviceLQ310);
    block.SettingTime = 1700000000;
    Dialog d(DeviceLQ310, block);
    // 300 passes as typed but is outside 1..60 for seconds. Clearing `messages` drops any typing
    // warning, so exactly one message from OK is counted.
    d.Box<QLineEdit>(1035)->setText("300");
    d.messages.clear();
    d.dlg.accept();
    EXPECT_EQ(d.dlg.result(), QDialog::Rejected);
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_EQ(d.messages[0], "Interval: Enter an integer between 1 and 60.");
    // OK moves focus to the refused box. A window that is not active cannot hold focus, as on a
    // headless run, so that case is let through.
    EXPECT_TRUE(d.dlg.Control(1035)->hasFocus() || !d.dlg.isActiveWindow());
    EXPECT_EQ(d.dlg.Param.Interval, block.Interval); // the block is untouched
}

TEST(SetParamDlg, SerialAndNameTakeOnlyStorableCharacters)
{
    Dialog d(DeviceLQ310);
    auto* serial = d.Box<QLineEdit>(1023);
    // The box drops "Ω" as it is typed. Hint 1994 names the dropped character and counts down from
    // 10: six kept characters leave 4.
    serial->setText(QString::fromUtf8("Ω-12345"));
    EXPECT_EQ(serial->text(), "-12345");
    EXPECT_EQ(d.Box<QLabel>(1994)->text(), QString::fromUtf8("Cannot store \"Ω\"  4 left"));
    serial->setText("SN-1");
    EXPECT_EQ(d.Box<QLabel>(1994)->text(), "6 left");

    auto* name = d.Box<QLineEdit>(1047);
    // The test name accepts these characters. Four of 18 leave 14. An emoji is dropped, leaving
    // "Run ".
    name->setText(QString::fromUtf8("冷库 3"));
    EXPECT_EQ(name->text(), QString::fromUtf8("冷库 3"));
    EXPECT_EQ(d.Box<QLabel>(1995)->text(), "14 left");
    name->setText(QString::fromUtf8("Run \U0001F600"));
    EXPECT_EQ(name->text(), "Run ");
    d.dlg.accept();
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
    EXPECT_EQ(TestNameOf(d.dlg.Param), u"Run ");
}

TEST(SetParamDlg, DefaultAsksBeforeClearingTypedTexts)
{
    // A flow coefficient stored as 1234 is shown with three decimals as 1.234 in box 1245.
    TestParam block = DefaultBlock(DeviceLQ4720);
    block.SettingTime = 1700000000;
    block.FlowParamA = 1234;
    Dialog d(DeviceLQ4720, block);
    QStringList questions;
    bool answer = false;
    // Records each question and answers with `answer`, read at call time so the test can switch it
    // between clicks.
    d.dlg.SetQuestionSink([&](const QString& text) {
        questions << text;
        return answer;
    });
    d.Box<QLineEdit>(1023)->setText("SN-1");
    auto* defaults = qobject_cast<QAbstractButton*>(d.dlg.Control(1233));
    // With a serial typed, Default asks first. Declining leaves both the serial and the flow
    // coefficient as they were.
    defaults->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(d.Box<QLineEdit>(1023)->text(), "SN-1");
    EXPECT_EQ(d.Box<QLineEdit>(1245)->text(), "1.234");
    answer = true;
    // Agreeing resets every box: the serial empties and flow A returns to 0.
    defaults->click();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(d.Box<QLineEdit>(1023)->text(), "");
    EXPECT_EQ(d.Box<QLineEdit>(1245)->text(), "0");
    // Nothing left to clear: no question.
    defaults->click();
    EXPECT_EQ(questions.size(), 2);
}

TEST(SetParamDlg, UntouchedFlowCoefficientsGoBackUnchanged)
{
    TestParam block = DefaultBlock(DeviceLQ4720);
    block.SettingTime = 1700000000;
    SetParamForm form;
    LoadForm(block, DeviceLQ4720, form);
    form.flowA = 1234;
    form.flowB = -19999;
    form.flowC = 99999;
    // B and C are set through the form so the block holds values the dialog can show. An OK with
    // nothing typed must then give back B, C and `FlowParamHi` exactly as stored.
    PackForm(form, DeviceLQ4720, 0, block);
    Dialog d(DeviceLQ4720, block);
    EXPECT_EQ(d.Box<QLineEdit>(1245)->text(), "1.234");
    d.dlg.accept();
    ASSERT_EQ(d.dlg.result(), QDialog::Accepted);
    EXPECT_EQ(+d.dlg.Param.FlowParamA, 1234);
    EXPECT_EQ(d.dlg.Param.FlowParamB, block.FlowParamB);
    EXPECT_EQ(d.dlg.Param.FlowParamC, block.FlowParamC);
    EXPECT_EQ(d.dlg.Param.FlowParamHi, block.FlowParamHi);
    // The typed decimal is truncated, not rounded: 1.9999 becomes 1999 units, not 2000.
    d.Box<QLineEdit>(1245)->setText("1.9999");
    d.dlg.accept();
    EXPECT_EQ(+d.dlg.Param.FlowParamA, 1999);
}

TEST(SetParamDlg, GroupsShownPerModel)
{
    struct Case
    {
        int type;
        std::vector<int> shown;
        std::vector<int> hidden;
    };
    // Ids also cover 1025 and 1245–1247 for flow, 1092 for CO2 and 2001 onward for noise. A model
    // must show every id in its first list and hide every id in its second.
    const Case cases[] = {
        {DeviceLQ310, {1117, 1048, 1240, 1036, 1243}, {1025, 1245, 2001, 1092}},
        {DeviceLQ4720, {1025, 1245, 1027, 1240, 1036}, {1117, 2001, 1092}},
        {DeviceLQ535, {2001, 2011, 2014, 1999}, {1036, 1240, 1117, 1092, 1245}},
        {DeviceLQ6000, {1092, 1240, 1036}, {1117, 1025, 1245, 2001}},
    };
    for (const Case& c : cases) {
        Dialog d(c.type);
        for (const int id : c.shown) {
            // `isVisible` needs the dialog itself shown, which the fixture does. `isHidden` reads
            // only the control's own flag.
            EXPECT_TRUE(d.dlg.Control(id)->isVisible()) << c.type << " " << id;
        }
        for (const int id : c.hidden) {
            EXPECT_TRUE(d.dlg.Control(id)->isHidden()) << c.type << " " << id;
        }
    }
}

// Both editions' texts fit the dialog of every model, the Chinese hints
// beside the serial number and test name included.
TEST(SetParamDlg, NoTextIsCutOffInEitherEdition)
{
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        const ScopedEdition scoped(edition);
        // Covers every type value from `DeviceLQ310` up to `DeviceLQ6000`. `ScopedEdition` puts
        // the edition back at the end of each pass.
        for (int type = DeviceLQ310; type <= DeviceLQ6000; ++type) {
            Dialog d(type);
            EXPECT_EQ(ClippedTexts(d.dlg), std::vector<std::string>())
                << "model " << type << (edition == Edition::Chinese ? ", Chinese" : ", English");
        }
    }
}

// Save as Template keeps what OK would send; Load Template fills another
// dialog from it, and refuses, naming the field, what does not fit.
TEST(SetParamDlg, TemplatesAreSavedAndLoadedByName)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("quorvel-dlg-templates-" + std::to_string(::getpid()));
    // Clears anything left from an earlier run, so only names saved here are offered.
    std::filesystem::remove_all(folder);
    QStringList offered;
    // Each sink records the names it was offered and answers with the fixed name, ignoring the
    // bool.
    const auto named = [&offered](const QString& name) {
        return [&offered, name](const QStringList& names, bool) -> std::optional<QString> {
            offered = names;
            return name;
        };
    };

    Dialog typed(DeviceLQ310, DefaultBlock(DeviceLQ310));
    typed.dlg.SetTemplateFolder(folder);
    typed.dlg.SetTemplateNameSink(named("Cold room"));
    ASSERT_TRUE(typed.dlg.Control(3001)->isVisible());
    // Saving checks the form as OK does: 61 seconds is refused and no file is written.
    typed.Box<QLineEdit>(1035)->setText("61");
    qobject_cast<QAbstractButton*>(typed.dlg.Control(3001))->click();
    EXPECT_EQ(typed.messages.back(), "Interval: Enter an integer between 1 and 60.");
    EXPECT_FALSE(std::filesystem::exists(folder / "Cold room.json"));
    typed.Box<QLineEdit>(1035)->setText("30");
    typed.Box<QLineEdit>(1023)->setText("SN9");
    qobject_cast<QAbstractButton*>(typed.dlg.Control(3001))->click();
    ASSERT_TRUE(std::filesystem::exists(folder / "Cold room.json"));

    Dialog loaded(DeviceLQ310, DefaultBlock(DeviceLQ310));
    loaded.dlg.SetTemplateFolder(folder);
    loaded.dlg.SetTemplateNameSink(named("Cold room"));
    // Loading offers only the saved name and fills the boxes from it, serial included.
    qobject_cast<QAbstractButton*>(loaded.dlg.Control(3002))->click();
    EXPECT_EQ(offered, QStringList{"Cold room"});
    EXPECT_EQ(loaded.Box<QLineEdit>(1035)->text(), "30");
    EXPECT_EQ(loaded.Box<QLineEdit>(1023)->text(), "SN9");

    // A valid template for another model. Loading it must refuse, wrapping the model message under
    // the template's name, and leave the typed 7 in place.
    std::ofstream(folder / "Sound.json")
        << R"({"format": "quorvel-parameters", "model": "LQ535", "noiseHigh": 90})";
    loaded.Box<QLineEdit>(1035)->setText("7");
    loaded.dlg.SetTemplateNameSink(named("Sound"));
    qobject_cast<QAbstractButton*>(loaded.dlg.Control(3002))->click();
    ASSERT_FALSE(loaded.messages.isEmpty());
    EXPECT_EQ(loaded.messages.back(), "The template \"Sound\" does not fit this instrument:\n"
                                      "model: the template is for the LQ535, the instrument is "
                                      "an LQ310");
    EXPECT_EQ(loaded.Box<QLineEdit>(1035)->text(), "7");
    std::filesystem::remove_all(folder);

    // The two buttons fit beside the others in both editions.
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        const ScopedEdition scoped(edition);
        Dialog d(DeviceLQ4720);
        d.dlg.SetTemplateFolder(folder);
        // `adjustSize` lays the dialog out again, so the clipping check sees the size the buttons
        // need.
        d.dlg.adjustSize();
        EXPECT_EQ(ClippedTexts(d.dlg), std::vector<std::string>());
    }
}

} // namespace
