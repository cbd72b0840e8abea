/*
 * Edits an instrument's parameter block for one device type: it builds rows of numbered controls,
 * hides the groups that type does not support, and on the first show loads Param, or the type's
 * defaults, into the controls. While the user types, the serial and test name lose characters the
 * instrument can't store, and interval, total records and temperature limits are checked and the
 * run duration rewritten. On OK the controls are read into m_form, parsed and checked, and only
 * then packed back into Param with the time-zone bias. m_controls maps each control id to its
 * widget and is what hides groups and focuses the box an error names. Messages and questions go to
 * the m_message and m_question hooks when set, otherwise to message boxes.
 */
#include "live/CSetParamDlg.h"

#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/Units.h"
#include "qtcommon/EditionFonts.h"
#include "qtcommon/QtText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

std::u16string U16(const QString& text)
{
    // Copies the QString's UTF-16 code units as they are; the size is counted in code units, not
    // characters.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

QString FromU16(const std::u16string& text)
{
    // The reverse of U16, again code unit for code unit.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString RangeMessage(int low, int high)
{
    // The range template is a printf-style format filled with the low and high bounds.
    return ToQString(
        FormatPrintf(std::string(Text(TextId::SetParamRangeMessage)).c_str(), low, high));
}

void SetChecked(QButtonGroup* group, int id)
{
    // Button ids are the values given to addButton, so the id is the form's value for that group.
    if (QAbstractButton* button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    // No button for the value: none is ticked.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) {
        button->setChecked(false);
    }
    group->setExclusive(true);
}

int CheckedOr(QButtonGroup* group, int fallback)
{
    const int id = group->checkedId();
    // checkedId is -1 when nothing is ticked; then the caller's fallback, usually the form's last
    // value, is kept.
    return id >= 0 ? id : fallback;
}

constexpr int kCaptionWidth = 128;
constexpr int kNumberWidth = 56;

} // namespace

// Each numbered control gets its id as object name and an entry in m_controls; ShowGroups and
// ReadControls find controls only through those.
template <typename T> T* CSetParamDlg::Add(int id, T* widget)
{
    widget->setObjectName(QString::number(id));
    m_controls.insert(id, widget);
    return widget;
}

CSetParamDlg::CSetParamDlg(int devType, std::int16_t timeZoneBias, QWidget* parent)
    : QDialog(parent), m_type(devType), m_tzBias(timeZoneBias)
{
    setWindowTitle(QText(TextId::SetParamCaption));
    setFont(TemplateFont(font()));
    // Order matters: FillLists fills widgets BuildControls made, and ShowGroups looks up ids that
    // BuildControls registered.
    BuildControls();
    FillLists();
    ShowGroups();
    // Made here but started only on the first show.
    m_clock = new QTimer(this);
    connect(m_clock, &QTimer::timeout, this, &CSetParamDlg::Tick);
}

CSetParamDlg::~CSetParamDlg() = default;

void CSetParamDlg::BuildControls()
{
    auto* page = new QVBoxLayout(this);
    page->setSpacing(4);
    auto caption = [this](int id, TextId text) {
        auto* label = new QLabel(QText(text), this);
        label->setMinimumWidth(kCaptionWidth);
        // Id 0 makes an unregistered caption with no object name.
        return id != 0 ? Add(id, label) : label;
    };
    auto edit = [this](int id, int width = kNumberWidth) {
        auto* box = Add(id, new QLineEdit(this));
        // A width of 0 or less leaves the box's width free.
        if (width > 0) {
            box->setFixedWidth(width);
        }
        return box;
    };
    auto label = [this](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        return id != 0 ? Add(id, l) : l;
    };
    auto radio = [this](int id, TextId text, QButtonGroup* group, int value) {
        auto* button = Add(id, new QRadioButton(QText(text), this));
        group->addButton(button, value);
        return button;
    };
    // Moves the given widgets into a new line widget with a trailing stretch; every row becomes a
    // direct child of the dialog, which ShowGroups relies on when it hides empty rows.
    auto row = [this, page](std::initializer_list<QWidget*> widgets) {
        auto* line = new QWidget(this);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        for (QWidget* w : widgets) {
            w->setParent(line);
            h->addWidget(w);
        }
        h->addStretch(1);
        page->addWidget(line);
        return line;
    };

    m_address = edit(1022);
    m_currentTime = edit(1225, 150);
    // Read-only: Tick writes the clock into it every second.
    m_currentTime->setReadOnly(true);
    row({caption(0, TextId::SetParamAddress), m_address, label(0, QString()),
         label(0, QText(TextId::SetParamCurrentTime)), m_currentTime});
    m_serial = edit(1023, 150);
    // The length limit and the count KeepStorable shows both come from StoredCapacity, so they
    // agree.
    m_serial->setMaxLength(static_cast<int>(StoredCapacity(StoredText::Serial)));
    auto* serialHint = label(0, QText(TextId::SetParamSerialHint));
    m_serialLeft = label(1994, QString());
    row({caption(0, TextId::SetParamSerial), m_serial, serialHint, m_serialLeft});
    m_name = edit(1047, 200);
    m_name->setMaxLength(static_cast<int>(StoredCapacity(StoredText::TestName)));
    auto* nameHint = label(0, QText(TextId::SetParamTestNameHint));
    m_nameLeft = label(1995, QString());
    row({caption(0, TextId::SetParamTestName), m_name, nameHint, m_nameLeft});
    // A hint whose text is empty in the current edition is hidden so it takes no room.
    serialHint->setVisible(!serialHint->text().isEmpty());
    nameHint->setVisible(!nameHint->text().isEmpty());

    m_totalRec = Add(1116, new QComboBox(this));
    m_totalRec->setEditable(true);
    // Typed counts are used as they are and never added to the list.
    m_totalRec->setInsertPolicy(QComboBox::NoInsert);
    m_totalRec->setMinimumWidth(90);
    m_duration = Add(1046, new QLabel(this));
    m_duration->setAlignment(Qt::AlignCenter);
    m_duration->setMinimumWidth(220);
    m_duration->setFrameShape(QFrame::StyledPanel);
    row({caption(0, TextId::SetParamTotalRecords), m_totalRec, m_duration});
    m_interval = edit(1035);
    m_intervalUnit = Add(1024, new QComboBox(this));
    row({caption(0, TextId::SetParamInterval), m_interval, m_intervalUnit});

    m_workLed = Add(1117, new QComboBox(this));
    m_alarmMode = Add(1048, new QComboBox(this));
    row({caption(1057, TextId::SetParamWorkLed), m_workLed,
         label(1062, QText(TextId::SetParamAlarmMode)), m_alarmMode});

    m_tempUnit = new QButtonGroup(this);
    row({caption(1997, TextId::SetParamTempUnit),
         radio(1243, TextId::SetParamCelsius, m_tempUnit, 0),
         radio(1244, TextId::SetParamFahrenheit, m_tempUnit, 1)});
    m_tempLow = edit(1036);
    m_tempHigh = edit(1037);
    m_tempLowUnit = label(1238, QText(TextId::UnitCelsius));
    m_tempHighUnit = label(1239, QText(TextId::UnitCelsius));
    row({caption(1998, TextId::SetParamTempAlarm), label(0, QText(TextId::SetParamLow)), m_tempLow,
         m_tempLowUnit, label(0, QText(TextId::SetParamHigh)), m_tempHigh, m_tempHighUnit});

    m_sampleLevel = new QButtonGroup(this);
    m_noiseLevel = new QButtonGroup(this);
    row({caption(2010, TextId::SetParamSampleLevel),
         radio(2011, TextId::SetParamFast, m_sampleLevel, 0),
         radio(2012, TextId::SetParamSlow, m_sampleLevel, 1),
         label(2013, QText(TextId::SetParamNoiseLevel)),
         radio(2014, TextId::SetParamWeightA, m_noiseLevel, 0),
         radio(2015, TextId::SetParamWeightC, m_noiseLevel, 1)});
    m_noiseLow = edit(2001);
    m_noiseHigh = edit(2002);
    row({caption(1999, TextId::SetParamNoiseAlarm), label(0, QText(TextId::SetParamLow)),
         m_noiseLow, label(2003, QText(TextId::LivePanelDecibel)),
         label(0, QText(TextId::SetParamHigh)), m_noiseHigh,
         label(2004, QText(TextId::LivePanelDecibel))});

    m_humiLow = edit(1240);
    m_humiHigh = edit(1241);
    row({caption(1058, TextId::SetParamHumiAlarm), label(1059, QText(TextId::SetParamLow)),
         m_humiLow, label(1060, QText(TextId::SetParamPercentRH)),
         label(1061, QText(TextId::SetParamHigh)), m_humiHigh,
         label(1242, QText(TextId::SetParamPercentRH))});
    m_co2 = edit(1092);
    row({caption(1090, TextId::SetParamCo2Alarm), label(1091, QText(TextId::SetParamHigh)), m_co2,
         label(1093, QText(TextId::SetParamPpm))});

    m_pressureUnit = Add(1025, new QComboBox(this));
    row({caption(1056, TextId::SetParamPressureUnit), m_pressureUnit});
    m_flowUnit = Add(1027, new QComboBox(this));
    row({caption(1064, TextId::SetParamFlowUnit), m_flowUnit});
    m_flowA = edit(1245, 70);
    m_flowB = edit(1246, 70);
    m_flowC = edit(1247, 70);
    row({caption(1063, TextId::SetParamFlowParam), m_flowA, m_flowB, m_flowC});

    m_start = new QButtonGroup(this);
    row({radio(1054, TextId::SetParamManual, m_start, 0),
         radio(1055, TextId::SetParamImmediately, m_start, 1)});

    auto* defaults = Add(1233, new QPushButton(QText(TextId::SetParamDefault), this));
    m_saveTemplate = Add(3001, new QPushButton(QText(TextId::SetParamSaveTemplate), this));
    m_loadTemplate = Add(3002, new QPushButton(QText(TextId::SetParamLoadTemplate), this));
    // Hidden, though their slots are still connected.
    m_saveTemplate->hide();
    m_loadTemplate->hide();
    // OK and Cancel are registered as 1 and 2.
    auto* ok = Add(1, new QPushButton(QText(TextId::SetParamOk), this));
    auto* cancel = Add(2, new QPushButton(QText(TextId::SetParamCancel), this));
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addWidget(m_saveTemplate);
    buttons->addWidget(m_loadTemplate);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    page->addSpacing(6);
    page->addLayout(buttons);

    connect(defaults, &QPushButton::clicked, this, &CSetParamDlg::OnDefaultClicked);
    connect(m_saveTemplate, &QPushButton::clicked, this, &CSetParamDlg::OnSaveTemplate);
    connect(m_loadTemplate, &QPushButton::clicked, this, &CSetParamDlg::OnLoadTemplate);
    connect(m_serial, &QLineEdit::textChanged, this,
            [this] { KeepStorable(m_serial, StoredText::Serial, m_serialLeft); });
    connect(m_name, &QLineEdit::textChanged, this,
            [this] { KeepStorable(m_name, StoredText::TestName, m_nameLeft); });
    connect(ok, &QPushButton::clicked, this, &CSetParamDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSetParamDlg::reject);
    connect(m_tempUnit, &QButtonGroup::idClicked, this, &CSetParamDlg::OnTemperatureUnit);
    // Changing the unit only rewrites the duration.
    connect(m_intervalUnit, &QComboBox::activated, this, [this] { WriteDuration(); });
    connect(m_totalRec, &QComboBox::activated, this,
            [this](int index) { WriteDuration(m_totalRec->itemText(index)); });
    // textEdited fires only for the user's typing, so setEditText in PutValues doesn't trigger
    // this check.
    connect(m_totalRec->lineEdit(), &QLineEdit::textEdited, this, &CSetParamDlg::CheckTotalRecords);
    // textChanged also fires when PutValues sets the text, so loaded intervals and temperature
    // limits go through these checks too.
    connect(m_interval, &QLineEdit::textChanged, this, &CSetParamDlg::CheckInterval);
    connect(m_tempLow, &QLineEdit::textChanged, this, [this] { CheckTemperature(m_tempLow); });
    connect(m_tempHigh, &QLineEdit::textChanged, this, [this] { CheckTemperature(m_tempHigh); });
}

void CSetParamDlg::FillLists()
{
    // The choices depend on the device type.
    for (const int choice : TotalRecChoices(m_type)) {
        m_totalRec->addItem(QString::number(choice));
    }
    m_intervalUnit->addItems({QText(TextId::SetParamUnitSec), QText(TextId::SetParamUnitMin),
                              QText(TextId::SetParamUnitHour)});
    m_alarmMode->addItems({QText(TextId::AlarmModeNoFlash), QText(TextId::AlarmModeSlowFlash),
                           QText(TextId::AlarmModeFastFlash)});
    for (const TextId id : {TextId::WorkLedNoFlash, TextId::WorkLedTesting, TextId::WorkLedEvery5s,
                            TextId::WorkLedEvery10s, TextId::WorkLedEvery20s,
                            TextId::WorkLedEvery30s, TextId::WorkLedEvery60s}) {
        m_workLed->addItem(QText(id));
    }
    // The number and names of pressure units depend on the device type.
    for (int unit = 0; unit < PressureUnitCount(m_type); ++unit) {
        m_pressureUnit->addItem(ToQString(PressureUnitName(unit, m_type)));
    }
    m_flowUnit->addItems({"m3/s", "l/s"});
}

void CSetParamDlg::ShowGroups()
{
    // Each entry pairs a visibility flag for the type with the ids it covers; every id listed must
    // have been registered through Add, or the lookup below finds no widget.
    const std::pair<bool, std::vector<int>> groups[] = {
        {ShowsPressureUnit(m_type), {1056, 1025}},
        {ShowsWorkLedAndAlarmMode(m_type), {1057, 1117, 1062, 1048}},
        {ShowsHumidityAlarm(m_type), {1058, 1059, 1240, 1060, 1061, 1241, 1242}},
        {ShowsFlow(m_type), {1063, 1245, 1246, 1247, 1064, 1027}},
        {ShowsTemperature(m_type), {1997, 1243, 1244, 1998, 1036, 1238, 1037, 1239}},
        {ShowsNoise(m_type), {1999, 2001, 2003, 2002, 2004, 2010, 2011, 2012, 2013, 2014, 2015}},
        {ShowsCo2(m_type), {1090, 1091, 1092, 1093}},
    };
    for (const auto& [shown, ids] : groups) {
        for (const int id : ids) {
            m_controls.value(id)->setVisible(shown);
        }
    }
    // A row whose every numbered control is hidden takes no room.
    for (QWidget* line : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        bool numbered = false;
        bool anyShown = false;
        for (QWidget* child : line->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // An unnamed child gives toInt() = 0, and id 0 is never registered, so plain labels
            // don't count.
            if (m_controls.contains(child->objectName().toInt())) {
                numbered = true;
                // isHidden rather than isVisible, because before the dialog is shown isVisible is
                // false for every child.
                anyShown = anyShown || !child->isHidden();
            }
        }
        if (numbered && line->layout() != nullptr) {
            line->setVisible(anyShown);
        }
    }
}

void CSetParamDlg::showEvent(QShowEvent* event)
{
    // Values are loaded only on the first show; later shows keep what the user typed.
    if (!m_prepared) {
        m_prepared = true;
        // A block whose SettingTime is nonzero is loaded as it is; otherwise the type's defaults
        // are used.
        if (Param.SettingTime != 0) {
            LoadFromBlock();
        } else {
            OnDefault();
        }
        m_clock->start(1000);
        // Resizes once the values are in and the hidden rows take no room.
        adjustSize();
    }
    QDialog::showEvent(event);
}

void CSetParamDlg::OnDefault()
{
    // Replaces the whole block, serial and test name included, with the type's defaults.
    Param = DefaultBlock(m_type);
    LoadFromBlock();
}

bool CSetParamDlg::DefaultClearsTypedValues() const
{
    // Any typed serial or test name counts as a value a reset would clear.
    if (!m_serial->text().isEmpty() || !m_name->text().isEmpty()) {
        return true;
    }
    if (!ShowsFlow(m_type)) {
        return false;
    }
    for (const auto& [box, decimals] :
         {std::pair{m_flowA, kFlowDecimalsA}, std::pair{m_flowB, kFlowDecimalsB},
          std::pair{m_flowC, kFlowDecimalsC}}) {
        // Text that doesn't parse counts as nonzero via value_or(1): "0" reads as 0 and doesn't
        // ask, while "abc" gives no value and asks.
        if (TruncatedDecimal(U16(box->text()), decimals).value_or(1) != 0) {
            return true;
        }
    }
    return false;
}

void CSetParamDlg::OnDefaultClicked()
{
    if (DefaultClearsTypedValues()) {
        const QString question = QText(TextId::SetParamDefaultClears);
        // The m_question hook, when set, answers in place of the message box.
        const bool yes = m_question ? m_question(question)
                                    : QMessageBox::question(this, QText(TextId::AppTitle),
                                                            question) == QMessageBox::Yes;
        if (!yes) {
            return;
        }
    }
    OnDefault();
}

void CSetParamDlg::ShowCharsLeft(QLineEdit* box, StoredText field, QLabel* left,
                                 const QString& refused)
{
    // Counted in UTF-16 code units: a capacity of 16 with 10 typed leaves 6.
    const auto remaining = static_cast<qsizetype>(StoredCapacity(field)) - box->text().size();
    // "%1" in the template is replaced by the count.
    QString text = QText(TextId::SetParamCharsLeft).replace("%1", QString::number(remaining));
    if (!refused.isEmpty()) {
        text = QText(TextId::SetParamRefusedChar).replace("%1", refused) + "  " + text;
    }
    left->setText(text);
}

// Refuses, as they are typed or pasted, characters the instrument would
// store as something else; the label says which and how much room is left.
void CSetParamDlg::KeepStorable(QLineEdit* box, StoredText field, QLabel* left)
{
    const std::u16string typed = U16(box->text());
    const std::u16string kept = StorablePart(typed, field);
    QString refused;
    // The sizes differ only when something was removed; the loop then lists every refused
    // character, duplicates included.
    if (kept.size() != typed.size()) {
        for (const char16_t c : typed) {
            if (!IsStorable(c, field)) {
                refused += QChar(c);
            }
        }
        // The cursor moves back by the number removed, clamped at 0: 8 typed, 7 kept and the
        // cursor at 5 gives 4.
        const int cursor = box->cursorPosition() - static_cast<int>(typed.size() - kept.size());
        // Without the blocker, setText would fire textChanged and run this again.
        const QSignalBlocker block(box);
        box->setText(FromU16(kept));
        box->setCursorPosition(std::max(cursor, 0));
    }
    ShowCharsLeft(box, field, left, refused);
}

void CSetParamDlg::LoadFromBlock()
{
    // LoadForm turns the block into m_form for this type; PutValues then copies m_form into the
    // controls and the duration is worked out from them.
    LoadForm(Param, m_type, m_form);
    PutValues();
    WriteDuration();
}

void CSetParamDlg::PutValues()
{
    const SetParamForm& f = m_form;
    m_address->setText(QString::number(f.address));
    m_serial->setText(FromU16(f.serial));
    m_name->setText(FromU16(f.testName));
    m_totalRec->setEditText(ToQString(f.totalRecText));
    m_interval->setText(QString::number(f.interval));
    m_intervalUnit->setCurrentIndex(f.intervalUnit);
    m_pressureUnit->setCurrentIndex(f.pressureUnit);
    m_flowUnit->setCurrentIndex(f.flowUnit);
    m_workLed->setCurrentIndex(f.workLed);
    m_noiseLow->setText(QString::number(f.noiseLow));
    m_noiseHigh->setText(QString::number(f.noiseHigh));
    SetChecked(m_sampleLevel, f.sampleLevel);
    SetChecked(m_noiseLevel, f.noiseLevel);
    SetChecked(m_tempUnit, f.tempUnit);
    // Records the unit the limit boxes are written in, which OnTemperatureUnit converts from.
    m_shownTempUnit = f.tempUnit;
    const QString unit = QText(f.tempUnit != 0 ? TextId::UnitFahrenheit : TextId::UnitCelsius);
    m_tempLowUnit->setText(unit);
    m_tempHighUnit->setText(unit);
    m_tempLow->setText(QString::number(f.tempLow));
    m_tempHigh->setText(QString::number(f.tempHigh));
    m_humiLow->setText(QString::number(f.humiLow));
    m_humiHigh->setText(QString::number(f.humiHigh));
    m_co2->setText(QString::number(f.co2High));
    m_flowA->setText(ToQString(FlowText(f.flowA, kFlowDecimalsA)));
    m_flowB->setText(ToQString(FlowText(f.flowB, kFlowDecimalsB)));
    m_flowC->setText(ToQString(FlowText(f.flowC, kFlowDecimalsC)));
    m_alarmMode->setCurrentIndex(f.alarmMode);
    SetChecked(m_start, f.startMode);
}

bool CSetParamDlg::ReadControls()
{
    // The ids here are the ones given to Add, so an error's id leads back to its box.
    const std::vector<FormField> fields{
        {1022, U16(m_address->text())},  {1023, U16(m_serial->text())},
        {1047, U16(m_name->text())},     {1035, U16(m_interval->text())},
        {1036, U16(m_tempLow->text())},  {1037, U16(m_tempHigh->text())},
        {2001, U16(m_noiseLow->text())}, {2002, U16(m_noiseHigh->text())},
        {1240, U16(m_humiLow->text())},  {1241, U16(m_humiHigh->text())},
        {1092, U16(m_co2->text())},      {1245, U16(m_flowA->text())},
        {1246, U16(m_flowB->text())},    {1247, U16(m_flowC->text())},
    };
    m_form.totalRecText = m_totalRec->currentText().toStdString();
    m_form.intervalUnit = m_intervalUnit->currentIndex();
    m_form.workLed = m_workLed->currentIndex();
    m_form.alarmMode = m_alarmMode->currentIndex();
    m_form.pressureUnit = m_pressureUnit->currentIndex();
    m_form.flowUnit = m_flowUnit->currentIndex();
    // A radio group with nothing ticked keeps the form's last value.
    m_form.tempUnit = CheckedOr(m_tempUnit, m_form.tempUnit);
    m_form.sampleLevel = CheckedOr(m_sampleLevel, m_form.sampleLevel);
    m_form.noiseLevel = CheckedOr(m_noiseLevel, m_form.noiseLevel);
    m_form.startMode = CheckedOr(m_start, m_form.startMode);
    // Fields are parsed first; CheckForm runs only when every field parsed, so one error at most
    // is reported.
    std::optional<FormError> error = ReadFormFields(fields, m_form);
    if (!error) {
        error = CheckForm(m_form, m_type);
    }
    if (error) {
        // When the id names no registered control, only the message is shown.
        QWidget* box = m_controls.value(error->id);
        const QString text = ToQString(FormErrorText(*error));
        if (m_message) {
            m_message(text, true);
        } else {
            QMessageBox::warning(this, QText(TextId::AppTitle), text);
        }
        if (box != nullptr) {
            box->setFocus();
            if (auto* line = qobject_cast<QLineEdit*>(box)) {
                line->selectAll();
            }
        }
        return false;
    }
    return true;
}

void CSetParamDlg::accept()
{
    if (!ReadControls()) {
        return;
    }
    // Param changes only after every check passes; Cancel or a failed check leaves it as it was.
    PackForm(m_form, m_type, m_tzBias, Param);
    QDialog::accept();
}

void CSetParamDlg::WriteDuration(std::optional<QString> countText)
{
    // Without an argument the combo's current text is used.
    const QString count = countText.value_or(m_totalRec->currentText());
    // Only the leading number of each text counts; the unit's index goes to RunDurationText
    // unchanged.
    const std::string text =
        RunDurationText(LeadingNumber(U16(count)), LeadingNumber(U16(m_interval->text())),
                        m_intervalUnit->currentIndex());
    m_duration->setText(ToQString(text));
}

void CSetParamDlg::Tell(const QString& text, QWidget* focus)
{
    if (m_message) {
        m_message(text, false);
    } else {
        QMessageBox::information(this, QText(TextId::AppTitle), text);
    }
    // Focus goes back to the box that raised the message; focus must not be null.
    focus->setFocus();
}

void CSetParamDlg::CheckTotalRecords(const QString& text)
{
    const long long count = LeadingNumber(U16(text));
    const int maximum = TotalRecMaximum(m_type);
    // A count below 1 or above the type's maximum brings a message, but the text stays and the
    // duration is still rewritten.
    if (count < 1 || count > maximum) {
        Tell(RangeMessage(1, maximum), m_totalRec);
    }
    WriteDuration(text);
}

void CSetParamDlg::CheckInterval()
{
    const long long interval = LeadingNumber(U16(m_interval->text()));
    const int maximum = IntervalMaximum(m_intervalUnit->currentIndex());
    if (interval < 1 || interval > maximum) {
        Tell(ToQString(
                 FormatPrintf(std::string(Text(TextId::SetParamIntervalMessage)).c_str(), maximum)),
             m_interval);
        // A bad interval leaves the duration as it was.
        return;
    }
    WriteDuration();
}

void CSetParamDlg::CheckTemperature(QLineEdit* box)
{
    const long long value = LeadingNumber(U16(box->text()));
    // The maximum follows the ticked unit, or the form's unit when none is ticked; the minimum is
    // the same constant for both units.
    const int maximum = TemperatureMaximum(CheckedOr(m_tempUnit, m_form.tempUnit));
    if (value < kTemperatureMinimum || value > maximum) {
        Tell(RangeMessage(kTemperatureMinimum, maximum), box);
    }
}

void CSetParamDlg::OnTemperatureUnit(int unit)
{
    // The typed limits keep their meaning: -10 to 40 Celsius become 14 to 104 Fahrenheit.
    for (QLineEdit* box : {m_tempLow, m_tempHigh}) {
        bool ok = false;
        // Only a box holding a whole integer is converted; other text is left as it is.
        const int value = box->text().trimmed().toInt(&ok);
        if (ok) {
            // Blocked so no check runs halfway through; both boxes are checked once after the
            // labels change.
            const QSignalBlocker block(box);
            box->setText(QString::number(ConvertTemperature(value, m_shownTempUnit, unit)));
        }
    }
    // Recorded only after the conversion, which needs the old unit.
    m_shownTempUnit = unit;
    m_form.tempUnit = unit;
    const QString label = QText(unit != 0 ? TextId::UnitFahrenheit : TextId::UnitCelsius);
    m_tempLowUnit->setText(label);
    m_tempHighUnit->setText(label);
    CheckTemperature(m_tempLow);
    CheckTemperature(m_tempHigh);
}

void CSetParamDlg::Tick()
{
    const auto now = QDateTime::currentSecsSinceEpoch();
    // Shows the current local time in the edition's time format, once a second while the clock
    // runs.
    m_currentTime->setText(ToQString(FormatLocalTime(now, Text(TextId::SetParamTimeFormat))));
}
