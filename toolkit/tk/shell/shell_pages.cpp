#include "tk/shell/shell_pages.h"

#include "tk/shell/drag_scrolling.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

namespace tk::detail {

// ---- RoutePage

RoutePage::RoutePage(Shell *shell, RouteSettings settings)
    : QWidget(shell), m_shell(shell), m_settings(std::move(settings))
{
    setFocusPolicy(Qt::ClickFocus);
}

void RoutePage::setOffset(double offset)
{
    m_offset = offset;
    move(int(qRound(offset * m_shell->width())), 0);
}

// Tab and Backtab stay inside the page: what lies under a dialog, or under the page on top, is
// out of reach of the keyboard. The page itself is no stop: it has the focus only while none of
// its controls has.
bool RoutePage::focusNextPrevChild(bool next)
{
    QWidget *start = QApplication::focusWidget();
    if (!start || !isAncestorOf(start))
        start = this;
    QWidget *candidate = start;
    for (int guard = 0; guard < 10000; ++guard) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == start)
            break;
        if (candidate != this && isAncestorOf(candidate) && (candidate->focusPolicy() & Qt::TabFocus)
            && candidate->isVisible() && candidate->isEnabled()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

// ---- ScreenPage

ScreenPage::ScreenPage(Shell *shell, RouteSettings settings, QWidget *screen)
    : RoutePage(shell, std::move(settings)), m_screen(screen)
{
    // Pages are opaque: the page background of the theme, under the screen.
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(screen);
}

// ---- DialogFrame

DialogFrame::DialogFrame(QWidget *content, const DialogOptions &options, QWidget *parent)
    : QWidget(parent), m_options(options)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void DialogFrame::paintEvent(QPaintEvent *)
{
    if (!m_options.decorated)
        return;
    const Shell *shell = Shell::of(this);
    QColor background = shell ? shell->theme().dialogBackgroundColor : QColor();
    if (!background.isValid())
        background = palette().color(QPalette::Window);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_options.cornerRadius, m_options.cornerRadius);
    painter.fillPath(path, background);
}

// ---- DialogPage

DialogPage::DialogPage(Shell *shell, QWidget *content, DialogOptions options)
    : RoutePage(shell, RouteSettings{}), m_options(std::move(options)), m_content(content),
      m_frame(new DialogFrame(content, m_options, this))
{
    setFocusPolicy(Qt::StrongFocus);
    // The content may change its size (a rebuild with longer texts): place the frame again.
    m_frame->installEventFilter(this);
}

bool DialogPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frame && event->type() == QEvent::LayoutRequest)
        placeFrame();
    return RoutePage::eventFilter(watched, event);
}

void DialogPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_options.barrierColor);
}

void DialogPage::resizeEvent(QResizeEvent *)
{
    placeFrame();
}

void DialogPage::placeFrame()
{
    const QRect room = rect().marginsRemoved(m_options.insetPadding);
    QSize size = m_frame->sizeHint().expandedTo(m_frame->minimumSizeHint());
    if (m_frame->layout()->hasHeightForWidth())
        size.setHeight(m_frame->layout()->totalHeightForWidth(std::min(size.width(), room.width())));
    size = size.boundedTo(room.size());
    QRect geometry(QPoint(), size);
    geometry.moveCenter(rect().center());
    m_frame->setGeometry(geometry);
}

void DialogPage::mousePressEvent(QMouseEvent *event)
{
    m_pressedOutside = !m_frame->geometry().contains(event->position().toPoint());
    event->accept();
}

void DialogPage::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool outside = !m_frame->geometry().contains(event->position().toPoint());
    if (std::exchange(m_pressedOutside, false) && outside && m_options.barrierDismissible)
        dismiss();
}

void DialogPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (m_options.barrierDismissible)
            dismiss();
        return;
    }
    RoutePage::keyPressEvent(event);
}

void DialogPage::dismiss()
{
    if (m_shell->currentWidget() == m_content)
        m_shell->pop();
}

// ---- OverlayLayer

OverlayLayer::OverlayLayer(Shell *shell, QWidget *content) : QWidget(shell), m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content, 0, Qt::AlignCenter);
}

void OverlayLayer::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.9f));
}

// ---- ShellEventFilter

namespace {

bool isPointerOrKeyInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

} // namespace

ShellEventFilter::ShellEventFilter(Shell *shell) : QObject(shell), m_shell(shell) {}

bool ShellEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish) {
        // A widget may be polished from inside its own constructor, before it is what it will be
        // (a text editor is still a plain scroll area then): decide on the next turn.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(watched); area && m_shell->isAncestorOf(area)) {
            QMetaObject::invokeMethod(
                area, [area, shell = QPointer<Shell>(m_shell)] {
                    if (shell && shell->isAncestorOf(area))
                        enableDragScrolling(area);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        && watched->isWindowType() && m_shell->window()->windowHandle() == watched) {
        // The window sees each press once, before any widget: a press that begins a click, then
        // for a double click a second press (which no widget gets) and the double click itself.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && !(mouse->flags() & Qt::MouseEventCreatedDoubleClick))
            m_stackAtPress = m_shell->m_stackChanges;
        else if (event->type() == QEvent::MouseButtonDblClick && m_stackAtPress != m_shell->m_stackChanges)
            return true; // the release that follows finds nothing pressed
    }
    if (m_shell->isOverlayActive() && m_shell->blocksInput(watched, event))
        return true;
    // Input is for the route on top: a page beneath it (still showing while the new one slides
    // in) takes none, so that the second click of two never reaches what the first one left.
    return isPointerOrKeyInput(event) && m_shell->isUnderTheTopPage(watched);
}

} // namespace tk::detail
