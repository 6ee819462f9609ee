#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <utility>
#include <vector>

// The text fields of a multipart/form-data body, in the order they were sent.
inline std::vector<std::pair<QString, QString>> multipartFields(const QByteArray &body)
{
    std::vector<std::pair<QString, QString>> fields;
    static const QRegularExpression part(QStringLiteral("name=\"([^\"]*)\"[^\\r]*\\r\\n(?:[^\\r]+\\r\\n)*\\r\\n(.*?)\\r\\n--"),
                                         QRegularExpression::DotMatchesEverythingOption);
    for (const QRegularExpressionMatch &m : part.globalMatch(QString::fromUtf8(body)))
        fields.emplace_back(m.captured(1), m.captured(2));
    return fields;
}
