#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <string>

class AppPrompts;
class AuditSink;
class CMainFrame;
class DeviceBridge;
class QAction;
class QListWidget;
class QSettings;

// The program's automatic collection ("Collect Automatically", off by
// default, per user: Collect/Automatic in the settings). While it is on,
// every attached instrument but the one the window works with is collected
// on the device thread as `quorvel-cli collect` does: its undownloaded run
// saved under the default naming template in the data folder, read back and
// compared, catalogued; with Collect/Template naming a saved template the
// next run starts from it (and with Collect/SetTime the clock is set first).
// Each instrument once while it stays attached; one pulled out on the way is
// taken up again when it returns.
//
// A notice in the status bar and a line in the "Collected" list say what
// happened to each; only a failure shows a box. Every act is entered in the
// audit trail, and nothing is started while the trail cannot be written.
//
// GUI thread only. `frame`, `bridge`, `store` and `prompts` must outlive it;
// `audit` may be null (nothing is collected then).
class AutoCollect final : public QObject
{
    Q_OBJECT
public:
    AutoCollect(CMainFrame& frame, DeviceBridge& bridge, QSettings& store, AppPrompts& prompts,
                QString dataFolder, AuditSink* audit, QObject* parent = nullptr);
    ~AutoCollect() override;

    void SetOn(bool on);
    bool IsOn() const { return m_on; }
    QListWidget* List() const { return m_list; }

private:
    struct Outcome;
    void Round();
    void Take(const Outcome& outcome);

    CMainFrame& m_frame;
    DeviceBridge& m_bridge;
    QSettings& m_store;
    AppPrompts& m_prompts;
    QString m_dataFolder;
    AuditSink* m_audit;
    bool m_on = false;
    bool m_inFlight = false;
    QTimer m_timer;
    QAction* m_action = nullptr;
    QListWidget* m_list = nullptr;
    // Paths collected while they stay attached; touched on the device thread only.
    std::shared_ptr<std::map<std::string, bool>> m_handled;
};
