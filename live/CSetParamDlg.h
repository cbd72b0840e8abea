#pragma once

#include "live/SetParamForm.h"
#include "model/TestParam.h"

#include <QDialog>
#include <QHash>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

// "Set Parameters": prepares the next logging run. The caller copies the
// setting block into Param before showing the dialog and reads it after OK.
class CSetParamDlg : public QDialog
{
    Q_OBJECT
public:
    CSetParamDlg(int devType, std::int16_t timeZoneBias, QWidget* parent = nullptr);
    ~CSetParamDlg() override;

    TestParam Param{};

    // Message boxes go through this (tests answer them); by default an
    // information or warning box titled with the application's name.
    using MessageSink = std::function<void(const QString& text, bool warning)>;
    void SetMessageSink(MessageSink sink) { m_message = std::move(sink); }
    // Yes/no questions go through this; by default a question box. True is yes.
    using QuestionSink = std::function<bool(const QString& text)>;
    void SetQuestionSink(QuestionSink sink) { m_question = std::move(sink); }

    // Where parameter templates are kept by name ("Save as Template...",
    // "Load Template..."); without one the two buttons stay hidden.
    void SetTemplateFolder(std::filesystem::path folder);
    // Asks for a template's name: a new one to save under (`saving`), or one
    // of `names` to load; nothing for Cancel. By default an input dialog;
    // tests answer it.
    using TemplateNameSink =
        std::function<std::optional<QString>(const QStringList& names, bool saving)>;
    void SetTemplateNameSink(TemplateNameSink sink) { m_templateName = std::move(sink); }

    // The control with this id (its object name), for the frame's tests.
    QWidget* Control(int id) const { return m_controls.value(id); }
    const SetParamForm& Form() const { return m_form; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void FillLists();
    void ShowGroups();
    void OnDefault();
    void OnDefaultClicked();
    bool DefaultClearsTypedValues() const;
    void KeepStorable(QLineEdit* box, StoredText field, QLabel* left);
    void ShowCharsLeft(QLineEdit* box, StoredText field, QLabel* left, const QString& refused);
    void LoadFromBlock();
    void PutValues();
    bool ReadControls();
    void WriteDuration(std::optional<QString> countText = std::nullopt);
    void OnTemperatureUnit(int unit);
    void CheckTotalRecords(const QString& text);
    void CheckInterval();
    void CheckTemperature(QLineEdit* box);
    void Tell(const QString& text, QWidget* focus);
    void Tick();
    // In SetParamTemplates.cpp.
    void OnSaveTemplate();
    void OnLoadTemplate();
    std::optional<QString> AskTemplateName(const QStringList& names, bool saving);
    void Warn(const QString& text);
    template <typename T> T* Add(int id, T* widget);

    int m_type;
    std::int16_t m_tzBias;
    bool m_prepared = false;
    bool m_loading = false;
    SetParamForm m_form;
    MessageSink m_message;
    QuestionSink m_question;
    TemplateNameSink m_templateName;
    std::filesystem::path m_templates;
    int m_shownTempUnit = 0; // the unit the typed limits are in
    QHash<int, QWidget*> m_controls;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_serial = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_serialLeft = nullptr;
    QLabel* m_nameLeft = nullptr;
    QComboBox* m_totalRec = nullptr;
    QLineEdit* m_interval = nullptr;
    QComboBox* m_intervalUnit = nullptr;
    QComboBox* m_workLed = nullptr;
    QLabel* m_duration = nullptr;
    QButtonGroup* m_tempUnit = nullptr;
    QLineEdit* m_tempLow = nullptr;
    QLineEdit* m_tempHigh = nullptr;
    QLabel* m_tempLowUnit = nullptr;
    QLabel* m_tempHighUnit = nullptr;
    QLineEdit* m_noiseLow = nullptr;
    QLineEdit* m_noiseHigh = nullptr;
    QLineEdit* m_humiLow = nullptr;
    QLineEdit* m_humiHigh = nullptr;
    QLineEdit* m_co2 = nullptr;
    QComboBox* m_alarmMode = nullptr;
    QComboBox* m_pressureUnit = nullptr;
    QComboBox* m_flowUnit = nullptr;
    QLineEdit* m_flowA = nullptr;
    QLineEdit* m_flowB = nullptr;
    QLineEdit* m_flowC = nullptr;
    QButtonGroup* m_sampleLevel = nullptr;
    QButtonGroup* m_noiseLevel = nullptr;
    QLineEdit* m_currentTime = nullptr;
    QButtonGroup* m_start = nullptr;
    QTimer* m_clock = nullptr;
    QPushButton* m_saveTemplate = nullptr;
    QPushButton* m_loadTemplate = nullptr;
};
