#include "features/event/widgets/members_section.h"

// For now an empty panel: it shows the column's background that lies under it.
MembersSection::MembersSection(double width, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("membersSection"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumWidth(0);
    Q_UNUSED(width);
}
