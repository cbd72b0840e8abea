/*
 * Runs automatic collection: a repeating timer calls Round, which posts one pass to the device
 * thread, and each instrument's outcome comes back to the GUI thread through Take. The checkable
 * menu action, the stored Collect/Automatic value and SetOn stay in step: toggling the action
 * stores the value and calls SetOn, and SetOn checks the action. m_inFlight keeps a new pass from
 * being posted before the last has ended. m_handled, shared with each posted pass, remembers which
 * attached paths were already dealt with.
 */
#include "app/AutoCollect.h"

#include "app/AppPrompts.h"
#include "app/DeviceBridge.h"
#include "app/MainFrame.h"
#include "audit/AuditSink.h"
#include "audit/CollectAudit.h"
#include "catalogue/PendingRecords.h"
#include "catalogue/RecordScan.h"
#include "device/Collector.h"
#include "device/MakeBackend.h"
#include "live/ParamTemplate.h"
#include "model/TimeText.h"
#include "model/ZoneBias.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QAction>
#include <QDateTime>
#include <QDockWidget>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

// Two seconds between rounds. A tick that comes while a pass is still running is skipped, not
// queued.
constexpr int kRoundMs = 2000;
const char* const kOnKey = "Collect/Automatic";
const char* const kTemplateKey = "Collect/Template";
const char* const kSetTimeKey = "Collect/SetTime";

} // namespace

// What one instrument's collection produced: the report and each act in order, carried whole from
// the device thread to Take.
struct AutoCollect::Outcome
{
    CollectReport report;
    std::vector<CollectAct> acts;
};

AutoCollect::AutoCollect(CMainFrame& frame, DeviceBridge& bridge, QSettings& store,
                         AppPrompts& prompts, QString dataFolder, AuditSink* audit, QObject* parent)
    : QObject(parent), m_frame(frame), m_bridge(bridge), m_store(store), m_prompts(prompts),
      m_dataFolder(std::move(dataFolder)), m_audit(audit),
      m_handled(std::make_shared<std::map<std::string, bool>>())
{
    // The dock starts hidden and is shown only when collection is switched on.
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("collected"));
    auto* dock = new QDockWidget(QText(TextId::AppCollectedTitle), &m_frame);
    dock->setObjectName(QStringLiteral("collectedDock"));
    dock->setWidget(m_list);
    m_frame.addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->hide();

    // The frame may have no communication menu; then m_action stays null and collection follows
    // only SetOn and the stored value.
    if (QMenu* menu = m_frame.CommunicationMenu()) {
        menu->addSeparator();
        m_action = menu->addAction(QText(TextId::AppMenuCollect));
        m_action->setCheckable(true);
        connect(m_action, &QAction::toggled, this, [this](bool on) {
            m_store.setValue(kOnKey, on);
            SetOn(on);
        });
    }
    m_timer.setInterval(kRoundMs);
    connect(&m_timer, &QTimer::timeout, this, &AutoCollect::Round);
    // The stored choice is applied after the timer is wired, so a stored "on" runs a round at
    // start.
    SetOn(m_store.value(kOnKey, false).toBool());
}

AutoCollect::~AutoCollect() = default;

void AutoCollect::SetOn(bool on)
{
    m_on = on;
    // The action is set only when it differs, since setting it fires toggled, which stores the
    // value and calls SetOn again.
    if (m_action != nullptr && m_action->isChecked() != on) {
        m_action->setChecked(on);
    }
    if (on) {
        if (auto* dock = m_frame.findChild<QDockWidget*>(QStringLiteral("collectedDock"))) {
            dock->show();
        }
        m_timer.start();
        // A zero-delay round starts collecting at once instead of after the first two-second
        // interval.
        QTimer::singleShot(0, this, &AutoCollect::Round);
    } else {
        m_timer.stop();
    }
}

// One pass over the attached instruments on the device thread; the next
// waits until this one has reported.
void AutoCollect::Round()
{
    std::string cause;
    // Without a sink, or while the trail cannot be written, no pass starts, so any act that is
    // collected can be recorded.
    if (!m_on || m_inFlight || m_audit == nullptr || !m_audit->Writable(&cause)) {
        return;
    }
    CollectSetup setup;
    setup.folder = FsPathFromPath(m_dataFolder);
    setup.savedRunsFile = SavedRunsFile();
    setup.wishes.setTime = m_store.value(kSetTimeKey, false).toBool();
    const QString name = m_store.value(kTemplateKey).toString();
    // A template name turns on restart, and the template file is read and parsed anew each round.
    // The next-run function returns the parse error's or the apply error's text in place of a
    // parameter block.
    if (!name.isEmpty()) {
        setup.wishes.restart = true;
        // The run name is the template name in double quotes.
        setup.nextRunName = "\"" + name.toStdString() + "\"";
        std::ifstream in(
            TemplatePath(SavedRunsFile().parent_path() / "templates", name.toStdString()),
            std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // The parse result is shared, so every copy of setup taken for the device thread uses the
        // one parsed template.
        auto parsed = std::make_shared<std::variant<ParsedTemplate, TemplateError>>(
            ParseTemplate(text.str()));
        setup.nextRun = [parsed](const TestParam& current,
                                 int model) -> std::variant<TestParam, std::string> {
            if (const auto* why = std::get_if<TemplateError>(parsed.get())) {
                return why->Text();
            }
            auto made = ApplyTemplate(std::get<ParsedTemplate>(*parsed), model, current,
                                      LocalZoneBiasMinutes());
            if (const auto* why = std::get_if<TemplateError>(&made)) {
                return why->Text();
            }
            return std::get<TestParam>(made);
        };
    }
    // Set before posting and cleared only by a queued call at the end of the pass.
    m_inFlight = true;
    m_bridge.Device().PostVisit([this, setup, handled = m_handled](DeviceController& controller,
                                                                   HidBackends& backends) {
        SystemClock clock;
        DeviceLink scanner(backends.Backend(), clock);
        scanner.Scan();
        const std::vector<DeviceEntry> attached = scanner.DeviceList;
        // Paths no longer attached are forgotten, so an instrument that is plugged in again is
        // collected again.
        std::erase_if(*handled, [&attached](const auto& seen) {
            return std::none_of(attached.begin(), attached.end(), [&seen](const DeviceEntry& e) {
                return SameDevicePath(e.path, seen.first);
            });
        });
        // The window's own instrument is the user's to work with.
        const DeviceLink& link = controller.Link();
        const std::string chosen = link.Connected ? link.Chosen().path : std::string();
        for (const DeviceEntry& entry : attached) {
            // Paths already handled are skipped, and so is the instrument the window itself is
            // connected to.
            if (handled->contains(entry.path) || SameDevicePath(entry.path, chosen)) {
                continue;
            }
            auto outcome = std::make_shared<Outcome>();
            outcome->report = CollectInstrument(backends.Backend(), clock, entry, setup,
                                                [&outcome](const CollectAct& act) {
                                                    outcome->acts.push_back(act);
                                                    return true;
                                                });
            // An instrument unplugged during collection is not marked, so it is tried again when
            // it returns. Otherwise the stored value is true only when collection failed; either
            // value keeps the path from being tried again.
            if (outcome->report.outcome != CollectReport::Outcome::Unplugged) {
                (*handled)[entry.path] = outcome->report.outcome == CollectReport::Outcome::Failed;
            }
            // The bridge joins this thread before this object (its child) goes.
            QMetaObject::invokeMethod(
                this, [this, outcome] { Take(*outcome); }, Qt::QueuedConnection);
        }
        // Queued after every Take of this pass on the same object, so m_inFlight clears only
        // behind their results.
        QMetaObject::invokeMethod(
            this, [this] { m_inFlight = false; }, Qt::QueuedConnection);
    });
}

void AutoCollect::Take(const Outcome& outcome)
{
    const CollectReport& report = outcome.report;
    // Each act becomes its own audit entry, built with the whole report.
    for (const CollectAct& act : outcome.acts) {
        if (m_audit != nullptr) {
            m_audit->Record(CollectAuditEntry(act, report));
        }
    }
    if (!report.saved.empty()) {
        // A saved file is announced through the frame's RecordFileSaved signal.
        emit m_frame.RecordFileSaved(PathFromFs(report.saved));
    }
    const QString line = ToQString(report.line);
    m_frame.ShowDeviceNotice(line);
    m_list->addItem(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss ")) + line);
    m_list->scrollToBottom();
    // Only a failure interrupts with a warning box; every outcome goes to the status bar and the
    // list.
    if (report.outcome == CollectReport::Outcome::Failed) {
        m_prompts.Message(&m_frame, BoxKind::Warning, line);
    }
}
