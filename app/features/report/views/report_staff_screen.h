#pragma once

#include <tk/shell/rebuildable.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class CustomDescriptionFormField;
class CustomReportButton;
class CustomText;
class QTextDocument;

class SendButtonArea;

// The report page: a report to the staff with a contact e-mail, a reason picked from a fixed list
// and a comment. The send button is enabled once the comment and the reason are there and the
// e-mail is an address; while a report is being sent it spins and takes no press. The typed texts
// live as long as the page.
class ReportStaffScreen : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kTitleKey = QStringLiteral("menu-bars.report");
    static inline const QString kNoticeKey = QStringLiteral("info.report.text");
    static inline const QString kNoticeThanksKey = QStringLiteral("info.report-submitted.text");
    static inline const QString kEmailKey = QStringLiteral("login.area-mail");
    static inline const QString kReasonKey = QStringLiteral("members-event.select");
    static inline const QString kCommentKey = QStringLiteral("report-staff.area-comment");
    static constexpr int kEmailLimit = 80;
    static constexpr int kCommentLimit = 500;

    // The reasons' translation keys, in the order the picker lists them.
    static const QStringList &reasonKeys();

    explicit ReportStaffScreen(QWidget *parent = nullptr);
    ~ReportStaffScreen() override;

    // The comment is there, the reason is there and the e-mail is an address (in this order; the
    // address is looked at only when both others hold).
    bool isValidData() const;
    bool sendDisabled() const { return _sendDisabled; }

    // Shows the reason picker over `context`'s window; answers the text of the reason picked, in
    // the current language, or none when the picker is closed without a choice.
    static QCoro::Task<std::optional<QString>> selectObject(QWidget *context, QStringList reasons);

    QTextDocument *commentController() const { return _commentController; }
    QTextDocument *emailController() const { return _emailController; }
    QTextDocument *objectController() const { return _objectController; }

    void rebuild() override;

private:
    void _onFieldChanged();
    void _pickReason();

    CustomText *_title;
    CustomText *_notice;
    CustomDescriptionFormField *_email;
    CustomDescriptionFormField *_reason;
    CustomDescriptionFormField *_comment;
    CustomReportButton *_sendButton;
    // The fields' own documents.
    QTextDocument *_commentController;
    QTextDocument *_emailController;
    QTextDocument *_objectController;
    bool _sendDisabled = true;
    std::unique_ptr<SendButtonArea> _sendArea;
};
