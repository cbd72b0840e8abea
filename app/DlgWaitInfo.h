#pragma once

#include <QBasicTimer>
#include <QString>
#include <QWidget>
#include <array>

class QPainter;
class QProgressBar;
class QPushButton;

// The small captionless window that asks the user to wait during a long
// exchange with the instrument and shows its progress. It keeps the main
// window disabled (it still repaints, moves and resizes, since the work runs
// on the device thread) and the wait cursor on until the work is finished.
// Its Cancel button asks the work to stop.
class CDlgWaitInfo : public QWidget
{
    Q_OBJECT
public:
    explicit CDlgWaitInfo(QWidget* parent);
    ~CDlgWaitInfo() override;

    // Written directly by the caller, as the download does.
    int Finishing = 0;
    int Position = 0;
    int Total = 0;
    int LineCount = 0;
    std::array<QString, 2> Lines;

    // Moves the window so that its centre lies on the reference window's
    // centre, or the screen's when there is none.
    void CenterOnWindow(const QWidget* reference);
    void BeginWait(int total);
    // Paints the lines; without a painter the window is painted at once.
    void DrawInfo(QPainter* painter = nullptr);
    void SetProgress(int position);

    QProgressBar* ProgressBar() const { return m_progress; }
    QPushButton* CancelButton() const { return m_cancel; }

signals:
    // Cancel was pressed; the window stays until the work says it finished.
    void CancelClicked();

public:
    bool IsTiming() const { return m_timer.isActive(); }
    // One tick of the timer, also for tests that drive it step by step.
    void Tick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // Closing the window from the window manager is the Cancel button.
    void closeEvent(QCloseEvent* event) override;

private:
    void RequestCancel();
    void StartTimer(int periodMs);
    void EndWaitState();

    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QBasicTimer m_timer;
    bool m_cursorOn = false;
};
