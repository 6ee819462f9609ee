/*
 * Shows floating messages over the shell one at a time. show() hides the content, gives it to the
 * shell and queues it with its options; when no frame is up it calls showNext(). showNext() wraps
 * the next content that still exists in a rounded MessageFrame, places it with relayout(), raises
 * it through the shell's restack() and arms the timer. When the timer fires, hideCurrent() removes
 * the frame and moves on to the next message. m_frame and m_content are QPointers, so a frame
 * deleted elsewhere reads as null. TextMessage is a plain-text content that follows the shell's
 * theme.
 */
#include "tk/shell/message_host.h"

#include "tk/shell/shell.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tk {

namespace {
// The floating panel around a message's content.
class MessageFrame final : public QWidget {
public:
    MessageFrame(QWidget *content, const MessageOptions &options, Shell *shell)
        : QWidget(shell), m_options(options), m_shell(shell)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(options.padding);
        layout->addWidget(content);
        // show() hid the content while it waited, and a widget hidden explicitly stays hidden when
        // its parent is shown, so it is shown again here.
        content->show();
        // Repaints on every theme change, because the fallback background is read from the theme
        // at each paint.
        connect(shell, &Shell::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An explicit option colour wins. Otherwise the theme's colour at paint time is used, so
        // each step of a theme blend is followed.
        const QColor background = m_options.background.isValid() ? m_options.background
                                                                 : m_shell->theme().snackBarBackgroundColor;
        // With neither colour valid nothing is painted, and the translucent frame shows only its
        // content.
        if (!background.isValid())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_options.cornerRadius, m_options.cornerRadius);
        painter.fillPath(path, background);
    }

private:
    MessageOptions m_options;
    Shell *m_shell;
};
} // namespace

TextMessage::TextMessage(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    // Applied now and again on each themeChanged, so the font and the colour track the shell's
    // theme.
    const auto applyTheme = [this](const ThemeData &theme) {
        const TextStyle &style = theme.textTheme.bodyMedium;
        setFont(style.font());
        // Without a colour of its own the text contrasts with the message's background.
        QColor color = style.color;
        // A background with lightness 40 gets white text, and one with lightness 200 gets black;
        // 128 and above count as light.
        if (!color.isValid() && theme.snackBarBackgroundColor.isValid())
            color = theme.snackBarBackgroundColor.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
        QPalette p = palette();
        if (color.isValid())
            p.setColor(QPalette::WindowText, color);
        setPalette(p);
    };
    // With no shell alive the label keeps Qt's default font and palette and never follows a theme.
    if (Shell *shell = Shell::current()) {
        applyTheme(shell->theme());
        connect(shell, &Shell::themeChanged, this, applyTheme);
    }
}

MessageHost::MessageHost(Shell *shell) : QObject(shell), m_shell(shell) {}

MessageHost::~MessageHost() = default;

void MessageHost::show(QWidget *content, MessageOptions options)
{
    // A null content is dropped; nothing is queued and no signal is emitted.
    if (!content)
        return;
    // Hidden and moved under the shell at once, so a waiting content never shows and outlives a
    // screen that closes meanwhile.
    content->hide();
    content->setParent(m_shell);
    m_queue.push_back({content, std::move(options)});
    // While a frame is up the message only waits; hideCurrent() reaches it later.
    if (!m_frame)
        showNext();
}

QWidget *MessageHost::current() const
{
    return m_content;
}

QWidget *MessageHost::currentFrame() const
{
    return m_frame;
}

void MessageHost::clear()
{
    // deleteLater: clear() may be called from inside a message's own event handler.
    for (auto &pending : m_queue)
        if (pending.content)
            pending.content->deleteLater();
    m_queue.clear();
    // Stopped so the timeout of the frame about to be removed cannot call hideCurrent()
    // afterwards.
    m_timer.stop();
    removeFrame();
}

void MessageHost::showNext()
{
    // Loops only to skip entries whose content was deleted while waiting; making a frame ends the
    // loop.
    while (!m_queue.empty() && !m_frame) {
        Pending next = std::move(m_queue.front());
        m_queue.pop_front();
        if (!next.content)
            continue; // deleted while it waited
        // Kept in m_options because relayout() reads them again on each resize.
        m_options = next.options;
        m_content = next.content;
        m_frame = new MessageFrame(next.content, m_options, m_shell);
        relayout();
        m_frame->show();
        m_shell->restack();
        // Arms the timeout for this message.
        m_timer.start(m_options.duration, [this] { hideCurrent(); });
        emit messageShown(m_content);
    }
}

void MessageHost::hideCurrent()
{
    // The frame goes first, since showNext() makes a new frame only when m_frame is null.
    removeFrame();
    showNext();
}

void MessageHost::removeFrame()
{
    if (m_frame) {
        m_frame->hide();
        // The content is the frame's child through its layout, so it is deleted with the frame.
        // The pointers are cleared now rather than on deletion, so the next frame need not wait.
        m_frame->deleteLater();
        m_frame = nullptr;
        m_content = nullptr;
        emit messageHidden();
    }
}

void MessageHost::relayout()
{
    if (!m_frame)
        return;
    const QRect area = m_shell->rect();
    // With widthFactor 0.4 in an 800-pixel window the width is 320. With 0 it is the frame's size
    // hint, and either way it is capped at the window's width.
    int width = m_options.widthFactor > 0 ? int(qRound(area.width() * m_options.widthFactor))
                                          : m_frame->sizeHint().width();
    width = std::min(width, area.width());
    QLayout *layout = m_frame->layout();
    // A wrapping label gives a height for the width, padding included, so a long text grows in
    // lines rather than in width.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : m_frame->sizeHint().height();
    // Centred horizontally: an 800-wide window and a 320-wide frame give x = 240. The frame's
    // bottom edge sits bottomMargin pixels above the window's bottom.
    m_frame->setGeometry((area.width() - width) / 2, area.height() - m_options.bottomMargin - height, width, height);
}

QList<QWidget *> MessageHost::widgets() const
{
    QList<QWidget *> result;
    if (m_frame)
        result << m_frame;
    // Waiting contents are listed on their own, since they are not inside any frame yet.
    for (const auto &pending : m_queue)
        if (pending.content)
            result << pending.content;
    return result;
}

} // namespace tk
