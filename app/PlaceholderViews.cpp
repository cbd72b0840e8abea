/*
 * Shows live-view and record data as plain text in a single label. CLivePlaceholder caches the two
 * parameter lists it gets from FillParamList and rebuilds its whole text from the device state on
 * every update call. CRecordPlaceholder replaces its text with a one-line summary for each record
 * it loads.
 */
#include "PlaceholderViews.h"

#include "DeviceModel.h"
#include "DeviceState.h"
#include "ParamRows.h"
#include "QtText.h"
#include "StatusTexts.h"
#include "TestRecord.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Installs a layout on parent, so it may be called only once per widget; the label then fills that
// widget.
QLabel* CentredLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(parent);
    layout->addWidget(label);
    return label;
}

} // namespace

CLivePlaceholder::CLivePlaceholder(const DeviceState& state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    m_text = CentredLabel(QText(TextId::AppLivePlaceholder), this);
    // Overrides the centring: the live text is many lines and reads from the top left, set in a
    // monospace font.
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    m_text->setFont(mono);
}

void CLivePlaceholder::FillParamList(ParamList list, const ParamTexts& texts, int model)
{
    QString lines;
    for (const ParamListLine& line : ParamListLines(texts, model)) {
        lines += QStringLiteral("  %1: %2\n")
                     .arg(QString::fromStdString(line.name), QString::fromStdString(line.content));
    }
    // A Setting list goes to slot 0 and any other list to slot 1; the text is rebuilt at once, so
    // the new list shows immediately.
    m_lists[list == ParamList::Setting ? 0 : 1] = lines;
    Rebuild();
}

void CLivePlaceholder::Rebuild()
{
    // Until a fresh status has arrived, only the placeholder text shows; parameter lists already
    // received stay cached for later rebuilds.
    if (m_state.TestCtrl.StatusFresh == 0) {
        m_text->setText(QText(TextId::AppLivePlaceholder));
        return;
    }
    const StatusTexts status = FormatStatus(m_state.TestCtrl.Status, m_state.DevType);
    QString text = QString::fromStdString(status.ClockText) + u'\n';
    // Any text FormatStatus left empty is skipped, so it leaves no blank line.
    for (const std::string* value :
         {&status.RecCountText, &status.TempText, &status.HumiText, &status.PressText,
          &status.DiffPText, &status.NoiseText, &status.FlowText, &status.Co2Text}) {
        if (!value->empty()) {
            text += QStringLiteral("  %1\n").arg(QString::fromStdString(*value));
        }
    }
    // Both headings are always written, even before a list has been filled in.
    text += u'\n' + QText(TextId::HeadSettingParameters) + u'\n' + m_lists[0];
    text += u'\n' + QText(TextId::HeadRecordParameters) + u'\n' + m_lists[1];
    m_text->setText(text);
}

CRecordPlaceholder::CRecordPlaceholder(QWidget* parent) : CRecordPage(parent)
{
    m_text = CentredLabel(QText(TextId::AppRecordPlaceholder), this);
}

void CRecordPlaceholder::LoadRecord(const TestRecord& record)
{
    // The prefix is a string_view, so it is converted with an explicit length rather than relying
    // on a terminating null.
    const std::string_view prefix = ModelPrefix(record.DeviceType);
    m_text->setText(
        QTextArgs(TextId::AppRecordSummary,
                  {QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size())),
                   QString::number(record.SampleCount())}));
}
