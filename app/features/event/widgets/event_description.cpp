#include "features/event/widgets/event_description.h"

#include "widget/custom_text.h"
#include "widget/kit_context.h"

#include <tk/views/layout.h>

EventDescription::EventDescription(const QString &description, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("eventDescription"));
    // The body style at 16; its colour stays the theme's, so it follows a change of theme.
    tk::TextStyle style = kit::theme(this).textTheme.bodyMedium;
    style.color = QColor();
    style.fontSize = kFontSize;
    m_text = new CustomText(description, Qt::AlignHCenter, style, TextOverflow::Ellipsis, kMaxLines);
    setFixedWidth(kWidth);
    setLayout(tk::column({m_text}));
}

void EventDescription::setDescription(const QString &description)
{
    m_text->setText(description);
    m_text->updateGeometry();
}

QString EventDescription::description() const
{
    return m_text->text();
}
