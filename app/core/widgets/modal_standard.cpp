/*
 * Builds the standard confirmation dialog. open() puts a DialogContent, which holds the text and
 * two DialogButtons, into the shell's dialog. It completes with the value the pressed button pops:
 * false for cancel, true for confirm. It completes with no value when there is no shell or the
 * dialog ends without a valid answer. The preset Texts hold translation keys and per-button
 * capitalisation flags, and rebuild turns them into labels.
 */
#include "core/widgets/modal_standard.h"

#include "utils/color_constant.h"
#include "widget/custom_text.h"
#include "widget/kit_context.h"

#include <tk/shell/rebuildable.h>
#include <tk/shell/shell.h>
#include <tk/views/pressable.h>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// A flat text button of the dialogs: its label centred in padding of 12 and 8. Tab reaches it;
// Enter or Space presses the one with the focus, which shows as a tint of its text colour.
class DialogButton : public tk::Pressable {
public:
    // The label is a child that fills the button, so the button's size and painting follow the
    // label.
    DialogButton(const QString &text, tk::TextStyle style, std::function<void()> onTap)
        : m_label(new CustomText(text, Qt::AlignCenter, std::move(style), TextOverflow::Ellipsis, 1, this)),
          m_onTap(std::move(onTap))
    {
        // Mouse events pass through the label to the Pressable beneath, so a click anywhere on the
        // text counts as a press.
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        connect(this, &tk::Pressable::clicked, this, [this] {
            if (m_onTap) {
                // The function is called through a copy, so the call does not run from the member
                // itself while answering the dialog takes effect.
                auto action = m_onTap; // the answer closes the dialog
                action();
            }
        });
    }
    void setText(const QString &text)
    {
        m_label->setText(text);
        updateGeometry();
    }
    // Padding of 12 on the left and right (24) and 8 above and below (16) around the label's own
    // size.
    QSize sizeHint() const override { return m_label->sizeHint() + QSize(24, 16); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *) override { m_label->setGeometry(rect()); }
    // Only keyboard focus gets a visual here: an unfocused button paints nothing behind its label.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QColor tint = m_label->effectiveStyle().color;
        // An alpha of 0x26 (38 of 255, about 15%) turns the text colour into a faint rounded
        // highlight.
        tint.setAlpha(0x26);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, tint);
    }

private:
    CustomText *m_label;
    std::function<void()> m_onTap;
};

// The dialog's body: the content text above a right-aligned row holding cancel then confirm. Its
// width is kept between 280 and 560.
class DialogContent : public QWidget, public tk::Rebuildable {
public:
    explicit DialogContent(ModalStandard::Texts texts) : m_texts(std::move(texts))
    {
        setObjectName(QStringLiteral("modalStandard"));
        setMinimumWidth(280);
        setMaximumWidth(560);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 8);
        column->setSpacing(16);
        // Built with empty texts; rebuild, called at the end of the constructor, fills in every
        // label.
        m_content = new CustomText({}, Qt::AlignLeft);
        m_content->setObjectName(QStringLiteral("content"));
        column->addWidget(m_content);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        m_cancel = new DialogButton({}, bodyMedium(), [this] { answer(false); });
        m_cancel->setObjectName(QStringLiteral("cancel"));
        tk::TextStyle confirm = bodyMedium();
        // The confirm label differs from cancel only in its colour.
        confirm.color = ColorConstant::redQuorvin();
        m_confirm = new DialogButton({}, confirm, [this] { answer(true); });
        m_confirm->setObjectName(QStringLiteral("confirm"));
        buttons->addWidget(m_cancel);
        buttons->addWidget(m_confirm);
        column->addLayout(buttons);
        // Tab goes from cancel to confirm, which matches the row's left-to-right order.
        setTabOrder(m_cancel, m_confirm);
        // The dialog opens with the focus on the button that cancels: a stray Enter never signs
        // out or suspends anybody.
        setFocusProxy(m_cancel);
        rebuild();
    }

    // Looks every key up again and applies capitalisation per button. It runs from the constructor
    // and whenever tk::Rebuildable calls it.
    void rebuild() override
    {
        const auto label = [this](const QString &key, bool capitalized) {
            const QString text = kit::translate(this, key);
            return capitalized ? ModalStandard::capitalized(text) : text;
        };
        m_content->setText(kit::translate(this, m_texts.content));
        m_cancel->setText(label(m_texts.cancel, m_texts.cancelCapitalized));
        m_confirm->setText(label(m_texts.confirm, m_texts.confirmCapitalized));
        m_cancel->updateGeometry();
        m_confirm->updateGeometry();
    }

private:
    tk::TextStyle bodyMedium() const { return kit::theme(this).textTheme.bodyMedium; }
    // Pops the dialog with the answer as a QVariant bool; when no shell is found nothing happens
    // and the dialog stays open.
    void answer(bool value)
    {
        if (tk::Shell *shell = tk::Shell::of(this))
            shell->pop(QVariant(value));
    }

    ModalStandard::Texts m_texts;
    CustomText *m_content;
    DialogButton *m_cancel;
    DialogButton *m_confirm;
};
} // namespace

// Only lowers the rest and never raises the first character: "sIGN OUT" becomes "Sign out", but
// "cancel" stays "cancel".
QString ModalStandard::capitalized(const QString &text)
{
    if (text.isEmpty())
        return text;
    // The first character (a surrogate pair counts as one) stays as translated.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(first) + text.mid(first).toLower();
}

// Fields in order: content key, cancel key, whether cancel is capitalised, confirm key, whether
// confirm is capitalised.
const ModalStandard::Texts &ModalStandard::logoutTexts()
{
    static const Texts texts{QStringLiteral("info.delete-generic.text"),
                             QStringLiteral("info.change-login.button-cancel"), true,
                             QStringLiteral("menu-bars.logout"), false};
    return texts;
}

const ModalStandard::Texts &ModalStandard::suspendTexts()
{
    static const Texts texts{QStringLiteral("info.suspended-member.text-1"),
                             QStringLiteral("info.suspended-member.button-cancel"), true,
                             QStringLiteral("info.suspended-member.button-suspended-member"), true};
    return texts;
}

const ModalStandard::Texts &ModalStandard::readmitTexts()
{
    // Reuses the suspend dialog's cancel key, so both dialogs show the same cancel label.
    static const Texts texts{QStringLiteral("info.readmit-member.text"),
                             QStringLiteral("info.suspended-member.button-cancel"), true,
                             QStringLiteral("info.readmit-member.button-readmit-member"), true};
    return texts;
}

QCoro::Task<std::optional<bool>> ModalStandard::open(QWidget *context, Texts texts)
{
    tk::Shell *shell = tk::Shell::of(context);
    if (!shell)
        co_return std::nullopt;
    // The texts are moved into the content, which keeps them for every later rebuild.
    auto *content = new DialogContent(std::move(texts));
    tk::DialogOptions options;
    options.cornerRadius = 12;
    const std::optional<QVariant> answer = co_await shell->showDialog(content, options);
    // Covers both a dialog closed with no result and one closed with an invalid QVariant; neither
    // is taken as false.
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    co_return answer->toBool();
}

QCoro::Task<std::optional<bool>> ModalStandard::modalConfirmLogout(QWidget *context)
{
    // The presets are copied into open(), so the static Texts are never changed.
    return open(context, logoutTexts());
}

QCoro::Task<std::optional<bool>> ModalStandard::modalSuspendUsers(QWidget *context)
{
    return open(context, suspendTexts());
}

QCoro::Task<std::optional<bool>> ModalStandard::modalRevokeBanUsers(QWidget *context)
{
    return open(context, readmitTexts());
}
