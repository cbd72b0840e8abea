/*
 * The wait window's lifetime runs on its own timer. BeginWait pushes the wait cursor once, resets
 * the counters, arms a one-second timer and sets the bar's range; the caller then moves Position
 * through SetProgress or by writing it directly. Each Tick checks whether Position has reached a
 * nonzero Total. If so, it sets Finishing and re-arms the timer at 300 ms, and the following tick
 * hides the window, ends the wait state and clears the counters. Cancel and window closing both go
 * through RequestCancel, which emits CancelClicked at most once per BeginWait.
 */
#include "app/DlgWaitInfo.h"

#include "qtcommon/QtText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>
#include <algorithm>

namespace {

// The progress bar and Cancel share a bottom strip 22 px high with 1 px margins, leaving the rest
// of the 300×94 window for the text.
constexpr int kWidth = 300;
constexpr int kHeight = 94;
constexpr int kProgressHeight = 22;
constexpr int kCancelWidth = 72;

} // namespace

CDlgWaitInfo::CDlgWaitInfo(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("WaitDialog"));
    // Modal to the main window rather than disabling it: a disabled parent
    // would disable this window's Cancel button too, and the main window
    // still repaints, moves and resizes.
    setWindowModality(Qt::WindowModal);
    setFixedSize(kWidth, kHeight);
    // Painting covers the whole window, so the background is never erased.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);

    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    // Worked geometry: the bar sits at x 1, y 94-22-1 = 71, and is 300-72-4 = 224 wide; Cancel
    // starts at x 300-72-1 = 227.
    m_progress->setGeometry(1, kHeight - kProgressHeight - 1, kWidth - kCancelWidth - 4,
                            kProgressHeight);
    m_cancel = new QPushButton(QText(TextId::WaitCancel), this);
    m_cancel->setGeometry(kWidth - kCancelWidth - 1, kHeight - kProgressHeight - 1, kCancelWidth,
                          kProgressHeight);
    m_cancel->setCursor(Qt::ArrowCursor);
    connect(m_cancel, &QPushButton::clicked, this, [this] { RequestCancel(); });
    // A 0..0 range shows Qt's busy indicator until BeginWait gives a real range.
    m_progress->setRange(0, 0);
    m_progress->setValue(0);
    m_progress->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #8c8ca0; background: #f4f4f8; }"
                       "QProgressBar::chunk { background: rgb(192, 192, 210); }"));

    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(16);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    hide();
}

CDlgWaitInfo::~CDlgWaitInfo()
{
    // Ends the wait state so a window destroyed mid-wait still pops its override cursor and
    // releases any mouse grab.
    EndWaitState();
}

void CDlgWaitInfo::CenterOnWindow(const QWidget* reference)
{
    QRect area;
    if (reference != nullptr) {
        area = reference->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->geometry();
    }
    // A QRect's right() is left+width-1, so the +1 yields the exact centre: left 0, width 300
    // gives (0+299+1)/2 = 150.
    const int centreX = (area.left() + area.right() + 1) / 2;
    const int centreY = (area.top() + area.bottom() + 1) / 2;
    move(centreX - width() / 2, centreY - height() / 2);
}

void CDlgWaitInfo::BeginWait(int total)
{
    m_timer.stop();
    // The override cursor is a stack; m_cursorOn keeps this to one push, so EndWaitState's single
    // restore balances it.
    if (!m_cursorOn) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursorOn = true;
    }
    Position = 0;
    Total = total;
    Finishing = 0;
    m_cancel->setEnabled(true);
    StartTimer(1000);
    // The bar's range is 16 bits wide, like the instrument's page counts.
    m_progress->setRange(0, std::clamp(total, 0, 0xFFFF));
    m_progress->setValue(0);
}

void CDlgWaitInfo::SetProgress(int position)
{
    Position = position;
    // Only the bar's value is clamped; Position keeps the raw value that Tick compares with Total.
    m_progress->setValue(std::clamp(position, m_progress->minimum(), m_progress->maximum()));
}

void CDlgWaitInfo::StartTimer(int periodMs)
{
    m_timer.start(periodMs, this);
}

void CDlgWaitInfo::RequestCancel()
{
    // The disabled button is the once-only latch: a second click or a close during the same wait
    // emits nothing.
    if (m_cancel->isEnabled()) {
        m_cancel->setEnabled(false);
        emit CancelClicked();
    }
}

void CDlgWaitInfo::closeEvent(QCloseEvent* event)
{
    // The window goes when the work has ended, as after Cancel; closing it
    // before would leave the work running unseen.
    if (isVisible() && Finishing == 0) {
        RequestCancel();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void CDlgWaitInfo::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId()) {
        Tick();
        return;
    }
    QWidget::timerEvent(event);
}

void CDlgWaitInfo::Tick()
{
    if (Finishing == 0) {
        if (!m_cursorOn) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_cursorOn = true;
        }
        // With Total 0 this never fires, so the caller must set Finishing itself. With Total 5 and
        // Position 5, Finishing becomes 1, and the window goes 300 ms later.
        if (Position >= Total && Total != 0) {
            Finishing = 1;
            StartTimer(300);
        }
        return;
    }
    // The second phase: Finishing is nonzero, so the wait is over.
    hide();
    m_timer.stop();
    EndWaitState();
    if (QWidget* owner = parentWidget()) {
        owner->activateWindow();
        owner->setFocus();
    }
    Total = 0;
    Position = 0;
    Finishing = 0;
}

void CDlgWaitInfo::EndWaitState()
{
    if (QWidget::mouseGrabber() == this) {
        releaseMouse();
    }
    if (m_cursorOn) {
        QApplication::restoreOverrideCursor();
        m_cursorOn = false;
    }
}

void CDlgWaitInfo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawInfo(&painter);
}

void CDlgWaitInfo::DrawInfo(QPainter* painter)
{
    if (painter == nullptr) {
        repaint();
        return;
    }
    const QRect client = rect();
    const QRect area(client.left(), client.top(), client.width(),
                     client.height() - m_progress->height() - 1 + 1);
    painter->fillRect(area, QColor(255, 255, 255));
    if (LineCount <= 0) {
        return;
    }
    const int lines = std::min(LineCount, 2);
    // A vertical gradient from white down to blue, one colour per row.
    for (int i = 0; i < area.height(); ++i) {
        // Row i gets red 255-2i and green 255-i; over 72 rows the last row is (113, 184, 255), so
        // the mask never wraps here.
        const QColor colour((255 - 2 * i) & 0xFF, (255 - i) & 0xFF, 255);
        painter->fillRect(QRect(area.left(), area.top() + i, area.width(), 1), colour);
    }
    painter->setFont(font());
    const int h = area.height();
    // With two lines, q = (72-10)/2 = 31 and r = 0. The first line starts at y 4, the rules lie at
    // 37 and 38, and the second line starts at 4+31+6 = 41.
    const int q = (h - 10) / lines;
    const int r = (h - 10) % lines;
    int y = area.top() + r / 2 + 4;
    for (int k = 0; k < lines; ++k) {
        painter->setPen(k == 0 ? QColor(200, 0, 220) : QColor(0, 0, 220));
        painter->drawText(QRect(area.left(), y, area.width(), q), Qt::AlignHCenter | Qt::AlignTop,
                          Lines[static_cast<std::size_t>(k)]);
        if (k == 0) {
            painter->setPen(QColor(110, 0, 255));
            painter->drawLine(area.left(), y + q + 2, area.right(), y + q + 2);
            painter->setPen(QColor(155, 155, 255));
            painter->drawLine(area.left(), y + q + 3, area.right(), y + q + 3);
        }
        y += q + (k == 0 ? 6 : 0);
    }
}
