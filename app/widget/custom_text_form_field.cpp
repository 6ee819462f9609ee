#include "widget/custom_text_form_field.h"

#include "widget/custom_text.h"
#include "widget/field_border.h"
#include "widget/kit_context.h"

#include <QHBoxLayout>
#include <QPainter>

CustomTextFormField::CustomTextFormField(const QString &hintText, QWidget *prefix, QWidget *suffix, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::NoFocus);
    // Clicks pass to the caller's tap target.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A prefix or a suffix sits at the field's edge and brings its own margins; where there is
    // none the hint keeps its distance from the border.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(prefix ? 0 : kHintInset, 0, suffix ? 0 : kHintInset, 0);
    row->setSpacing(0);
    if (prefix) {
        prefix->setMaximumSize(80, 80);
        row->addWidget(prefix, 0, Qt::AlignVCenter);
    }
    m_hint = new CustomText(hintText, Qt::AlignLeading | Qt::AlignVCenter, std::nullopt, TextOverflow::Ellipsis, 1);
    row->addWidget(m_hint, 1, Qt::AlignVCenter);
    if (suffix) {
        suffix->setMaximumSize(55, 55);
        row->addWidget(suffix, 0, Qt::AlignVCenter);
    }
    _buildDecoration();
    kit::onThemeChanged(this, [this] { _buildDecoration(); });
}

QString CustomTextFormField::hintText() const
{
    return m_hint->text();
}

void CustomTextFormField::setHintText(const QString &hintText)
{
    m_hint->setText(hintText);
}

QColor CustomTextFormField::borderColor()
{
    return QColor(0x9f, 0xa0, 0xa0, 0x96);
}

void CustomTextFormField::_buildDecoration()
{
    m_hint->setStyle(kit::theme(this).textTheme.labelMedium);
    update();
}

void CustomTextFormField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    kit::paintFieldBox(painter, rect(), kit::theme(this).inputFillColor, borderColor());
}
