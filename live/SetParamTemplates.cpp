// The Set Parameters dialog's templates: its fields saved by name, and loaded
// back through the same checks as OK.
#include "live/CSetParamDlg.h"
#include "live/ParamTemplate.h"
#include "model/AtomicFile.h"
#include "model/Texts.h"
#include "qtcommon/QtText.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <fstream>
#include <sstream>

// An empty folder hides both template buttons, so the save and load handlers below can only be
// reached once a folder has been set.
void CSetParamDlg::SetTemplateFolder(std::filesystem::path folder)
{
    m_templates = std::move(folder);
    m_saveTemplate->setVisible(!m_templates.empty());
    m_loadTemplate->setVisible(!m_templates.empty());
}

// When a message callback is installed, it receives the text with true as its second argument, and
// no message box opens.
void CSetParamDlg::Warn(const QString& text)
{
    if (m_message) {
        m_message(text, true);
    } else {
        QMessageBox::warning(this, QText(TextId::AppTitle), text);
    }
}

// A set m_templateName callback replaces both dialogs. The title is the button's text without its
// '&' accelerator mark and its "...". Saving asks for free text. Loading offers a fixed,
// non-editable list that starts at the first name. Cancel gives nullopt, and any accepted name
// comes back trimmed.
std::optional<QString> CSetParamDlg::AskTemplateName(const QStringList& names, bool saving)
{
    if (m_templateName) {
        return m_templateName(names, saving);
    }
    bool ok = false;
    const QString title =
        QText(saving ? TextId::SetParamSaveTemplate : TextId::SetParamLoadTemplate)
            .remove('&')
            .remove("...");
    const QString name =
        saving ? QInputDialog::getText(this, title, QText(TextId::SetParamTemplateName),
                                       QLineEdit::Normal, QString(), &ok)
               : QInputDialog::getItem(this, title, QText(TextId::SetParamTemplateName), names, 0,
                                       false, &ok);
    return ok ? std::optional<QString>(name.trimmed()) : std::nullopt;
}

void CSetParamDlg::OnSaveTemplate()
{
    // What OK would send, checked as OK checks it.
    if (!ReadControls()) {
        return;
    }
    // The block starts from Param, so fields the form does not carry keep the instrument's values
    // in the template.
    TestParam block = Param;
    PackForm(m_form, m_type, m_tzBias, block);
    QStringList names;
    for (const std::string& name : TemplateNames(m_templates)) {
        names << ToQString(name);
    }
    const std::optional<QString> name = AskTemplateName(names, true);
    if (!name) {
        return;
    }
    const std::string chosen = name->toStdString();
    // The name is checked before it becomes part of a file path.
    if (!IsTemplateName(chosen)) {
        Warn(QText(TextId::SetParamTemplateBadName));
        return;
    }
    const std::filesystem::path path = TemplatePath(m_templates, chosen);
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        const QString question = QText(TextId::SetParamTemplateReplace).replace("%1", *name);
        const bool replace = m_question ? m_question(question)
                                        : QMessageBox::question(this, QText(TextId::AppTitle),
                                                                question) == QMessageBox::Yes;
        if (!replace) {
            return;
        }
    }
    // Any error here is not reported on its own; a missing folder shows up as the write's failure
    // just below.
    std::filesystem::create_directories(m_templates, error);
    const std::string json = TemplateJson(TemplateFromBlock(block, m_type, chosen));
    if (const WriteResult written = WriteFileAtomically(path, json.data(), json.size()); !written) {
        Warn(QText(TextId::SetParamTemplateCannotSave)
                 .replace("%1", ToQString(WriteFailureText(written))));
    }
}

void CSetParamDlg::OnLoadTemplate()
{
    QStringList names;
    for (const std::string& name : TemplateNames(m_templates)) {
        names << ToQString(name);
    }
    if (names.isEmpty()) {
        Tell(QText(TextId::SetParamNoTemplates), m_loadTemplate);
        return;
    }
    const std::optional<QString> name = AskTemplateName(names, false);
    // A callback may return text that is not in the list, so only listed names are opened.
    if (!name || !names.contains(*name)) {
        return;
    }
    // A file that cannot be opened yields empty text, which goes to ParseTemplate like any other
    // content.
    std::ifstream in(TemplatePath(m_templates, name->toStdString()), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto refuse = [this, &name](const TemplateError& why) {
        Warn(QText(TextId::SetParamTemplateRefused)
                 .replace("%1", *name)
                 .replace("%2", ToQString(why.Text())));
    };
    const auto parsed = ParseTemplate(text.str());
    if (const auto* why = std::get_if<TemplateError>(&parsed)) {
        refuse(*why);
        return;
    }
    // Fields the template leaves out keep the instrument's values.
    const auto made = ApplyTemplate(std::get<ParsedTemplate>(parsed), m_type, Param, m_tzBias);
    if (const auto* why = std::get_if<TemplateError>(&made)) {
        refuse(*why);
        return;
    }
    // Param changes only after both parsing and applying succeed. LoadFromBlock then shows the new
    // values in the controls.
    Param = std::get<TestParam>(made);
    LoadFromBlock();
}
