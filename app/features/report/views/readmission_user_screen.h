#pragma once

#include <tk/shell/rebuildable.h>

#include <QWidget>

#include <memory>

class AssetImage;
class CustomDescriptionFormField;
class CustomLink;
class CustomReportButton;
class CustomText;
class QTextDocument;

class SendButtonArea;

// Shown to a staff member whose account is suspended: a comment sends a readmission request, and
// the exit link goes back to the login screen, which signs the member out. There is no other way
// off this screen.
class ReadmissionUserScreen : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kLogo = QStringLiteral("assets/svg/logo-icon.svg");
    static inline const QString kTitleKey = QStringLiteral("report-access-restore.title");
    static inline const QString kTextKey = QStringLiteral("report-access-restore.text-1");
    static inline const QString kTextMoreKey = QStringLiteral("report-access-restore.text-2");
    static inline const QString kCommentKey = QStringLiteral("report-staff.area-comment");
    static inline const QString kExitKey = QStringLiteral("menu-bars.exit");
    static constexpr int kCommentLimit = 500;

    explicit ReadmissionUserScreen(QWidget *parent = nullptr);
    ~ReadmissionUserScreen() override;

    bool hasComment() const { return _hasComment; }
    QTextDocument *commentController() const { return _commentController; }

    void rebuild() override;

private:
    void _exit();

    AssetImage *_logo;
    CustomText *_title;
    CustomText *_text;
    CustomDescriptionFormField *_comment;
    CustomReportButton *_sendButton;
    CustomLink *_exitLink;
    QTextDocument *_commentController; // the field's own document
    bool _hasComment = false;
    std::unique_ptr<SendButtonArea> _sendArea;
};
