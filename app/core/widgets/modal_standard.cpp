#include "core/widgets/modal_standard.h"

#include "utils/color_constant.h"
#include "widget/custom_text.h"
#include "widget/kit_context.h"

#include <tk/shell/rebuildable.h>
#include <tk/shell/shell.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// A flat text button of the dialogs. Tab reaches it; Enter or Space presses the one with the
// focus, which shows as a tint of its text colour.
class DialogButton : public CustomText {
public:
    DialogButton(const QString &text, tk::TextStyle style, std::function<void()> onTap)
        : CustomText(text, Qt::AlignCenter, std::move(style), TextOverflow::Ellipsis, 1), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setContentsMargins(12, 8, 12, 8);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override { return CustomText::sizeHint() + QSize(24, 16); }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (hasFocus()) {
            QColor tint = effectiveStyle().color;
            tint.setAlpha(0x26);
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(shape, tint);
        }
        CustomText::paintEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        update();
        CustomText::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        update();
        CustomText::focusOutEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            tap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            event->accept();
            if (!event->isAutoRepeat())
                tap();
            return;
        default:
            CustomText::keyPressEvent(event);
        }
    }

private:
    void tap()
    {
        if (m_onTap) {
            auto action = m_onTap;
            action();
        }
    }

    std::function<void()> m_onTap;
};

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
        m_content = new CustomText({}, Qt::AlignLeft);
        m_content->setObjectName(QStringLiteral("content"));
        column->addWidget(m_content);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        m_cancel = new DialogButton({}, bodyMedium(), [this] { answer(false); });
        m_cancel->setObjectName(QStringLiteral("cancel"));
        tk::TextStyle confirm = bodyMedium();
        confirm.color = ColorConstant::redQuorvin();
        m_confirm = new DialogButton({}, confirm, [this] { answer(true); });
        m_confirm->setObjectName(QStringLiteral("confirm"));
        buttons->addWidget(m_cancel);
        buttons->addWidget(m_confirm);
        column->addLayout(buttons);
        setTabOrder(m_cancel, m_confirm);
        rebuild();
    }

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

protected:
    // Enter confirms: the confirm button takes the focus once the dialog is up (the shell focuses
    // the dialog's page itself while it opens it).
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        QMetaObject::invokeMethod(
            m_confirm, [confirm = m_confirm] { confirm->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    }

private:
    tk::TextStyle bodyMedium() const { return kit::theme(this).textTheme.bodyMedium; }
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

QString ModalStandard::capitalized(const QString &text)
{
    if (text.isEmpty())
        return text;
    // The first character (a surrogate pair counts as one) stays as translated.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(first) + text.mid(first).toLower();
}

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
    auto *content = new DialogContent(std::move(texts));
    tk::DialogOptions options;
    options.cornerRadius = 12;
    const std::optional<QVariant> answer = co_await shell->showDialog(content, options);
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    co_return answer->toBool();
}

QCoro::Task<std::optional<bool>> ModalStandard::modalConfirmLogout(QWidget *context)
{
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
