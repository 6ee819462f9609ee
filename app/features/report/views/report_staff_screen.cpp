/*
 * Builds the report page: a notice, an e-mail field, a reason field that only a picker dialog can
 * fill, a comment field and the send button, in a scrolling column. The three fields' documents
 * feed _onFieldChanged, which reruns isValidData and passes the result to a SendButtonArea. That
 * area also leaves the button without a handler while reportStateProvider is loading, and its send
 * callback starts sendReport with the three documents. Tapping the reason runs pickReason, which
 * awaits selectObject's dialog and writes the chosen text into the reason's document, so the same
 * change signal revalidates the form.
 */
#include "features/report/views/report_staff_screen.h"

#include "core/utils/convalidate_data.h"
#include "features/report/controllers/report_controller.h"
#include "features/report/providers/report_state_provider.h"
#include "features/report/widgets/custom_report_button.h"
#include "features/report/widgets/reason_picker.h"
#include "features/report/widgets/scrolling_form.h"
#include "features/report/widgets/send_button_area.h"
#include "utils/color_constant.h"
#include "widget/custom_description_form_field.h"
#include "widget/custom_text.h"
#include "widget/icon_glyph.h"
#include "widget/kit_context.h"

#include <tk/shell/shell.h>
#include <tk/state.h>
#include <tk/views/layout.h>
#include <tk/views/pressable.h>

#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextDocument>

namespace {

constexpr int kInset = 32;
constexpr int kGapAtBottom = 32;
constexpr int kGapAroundNotice = 44;
constexpr int kNoticeInset = 200;
constexpr int kGapBetweenFields = 22;
constexpr char32_t kEllipsisGlyph = 0xF141;
constexpr double kEllipsisSize = 20;
constexpr int kEllipsisInset = 16;
constexpr QSize kSuffixLimits{55, 55};

// The reason field as one tap target: a click anywhere on it, or Space or Enter while it has the
// focus, opens the picker. The field inside takes neither pointer input nor the focus.
class ReasonTapArea : public tk::Pressable {
public:
    // Mouse events pass through the field to this Pressable, and the editor refuses the focus, so
    // the tap area is what Tab reaches and the reason cannot be typed by hand.
    ReasonTapArea(CustomDescriptionFormField *field, std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        setObjectName(ReportStaffScreen::kReasonKey);
        setCursor(Qt::PointingHandCursor);
        field->setAttribute(Qt::WA_TransparentForMouseEvents);
        field->editor()->setFocusPolicy(Qt::NoFocus);
        setLayout(tk::column({field}));
        connect(this, &tk::Pressable::clicked, this, [this] {
            // The call runs on a local copy, which does not depend on m_onTap staying alive during
            // it.
            auto action = m_onTap;
            action();
        });
    }

private:
    std::function<void()> m_onTap;
};

// The ellipsis after the reason, 16 in from either side.
QWidget *ellipsisSuffix()
{
    auto *suffix = new QWidget;
    suffix->setLayout(tk::row({
        tk::gap(kEllipsisInset),
        tk::centered(new IconGlyph(kEllipsisGlyph, kEllipsisSize, ColorConstant::goldQuorvin())),
        tk::gap(kEllipsisInset),
    }));
    return suffix;
}

// One support request; the controller is made for this send alone.
QCoro::Task<> sendReport(tk::ProviderContainer *ref, QPointer<QWidget> context, QPointer<QTextDocument> comment,
                         QPointer<QTextDocument> object, QPointer<QTextDocument> email)
{
    // As a local of the coroutine, the controller lives across the co_await; the page and
    // documents are QPointers that turn null if destroyed meanwhile.
    ReportController controller;
    co_await controller.sendReport(*ref, context, comment, object, email);
}

// The picker's choice becomes the reason; closing it without one keeps the reason there was.
QCoro::Task<> pickReason(QPointer<ReportStaffScreen> self)
{
    const std::optional<QString> picked =
        co_await ReportStaffScreen::selectObject(self, ReportStaffScreen::reasonKeys());
    // A page closed while the dialog was open ends the task here, as does a dismissed picker,
    // which leaves the reason as it was.
    if (!self || !picked)
        co_return;
    // setPlainText raises contentsChanged, so _onFieldChanged revalidates with the new reason.
    self->objectController()->setPlainText(*picked);
}

} // namespace

const QStringList &ReportStaffScreen::reasonKeys()
{
    // Built once, on the first call, and shared by every caller. The order is the listing order,
    // not a numeric one: 22, 23 and 24 come right after 3.
    static const QStringList keys{
        QStringLiteral("report-staff.checkbox-1"),  QStringLiteral("report-staff.checkbox-2"),
        QStringLiteral("report-staff.checkbox-3"),  QStringLiteral("report-staff.checkbox-22"),
        QStringLiteral("report-staff.checkbox-23"), QStringLiteral("report-staff.checkbox-24"),
        QStringLiteral("report-staff.checkbox-4"),  QStringLiteral("report-staff.checkbox-5"),
        QStringLiteral("report-staff.checkbox-6"),  QStringLiteral("report-staff.checkbox-7"),
        QStringLiteral("report-staff.checkbox-8"),  QStringLiteral("report-staff.checkbox-9"),
        QStringLiteral("report-staff.checkbox-10"), QStringLiteral("report-staff.checkbox-11"),
        QStringLiteral("report-staff.checkbox-12"), QStringLiteral("report-staff.checkbox-13"),
        QStringLiteral("report-staff.checkbox-14"), QStringLiteral("report-staff.checkbox-15"),
        QStringLiteral("report-staff.checkbox-16"), QStringLiteral("report-staff.checkbox-17"),
        QStringLiteral("report-staff.checkbox-18"), QStringLiteral("report-staff.checkbox-19"),
        QStringLiteral("report-staff.checkbox-20"), QStringLiteral("report-staff.checkbox-21"),
    };
    return keys;
}

ReportStaffScreen::ReportStaffScreen(QWidget *parent)
    : QWidget(parent), _title(new CustomText({}, Qt::AlignCenter, kit::theme(this).textTheme.titleMedium)),
      _notice(new CustomText({}, Qt::AlignLeading)),
      _email(new CustomDescriptionFormField(nullptr, kit::translate(this, kEmailKey), formFieldWidth(), false,
                                            kEmailLimit)),
      _reason(new CustomDescriptionFormField(nullptr, kit::translate(this, kReasonKey), formFieldWidth(), false,
                                             std::nullopt, true, ellipsisSuffix(), kSuffixLimits)),
      _comment(new CustomDescriptionFormField(nullptr, kit::translate(this, kCommentKey), formFieldWidth(), false,
                                              kCommentLimit)),
      _sendButton(new CustomReportButton(true, nullptr)), _commentController(_comment->controller()),
      _emailController(_email->controller()), _objectController(_reason->controller())
{
    setObjectName(QStringLiteral("reportStaffScreen"));
    _email->editor()->setObjectName(kEmailKey);
    _comment->editor()->setObjectName(kCommentKey);
    // The reason field enters the layout inside this tap area rather than on its own.
    auto *reason = new ReasonTapArea(_reason, [this] { _pickReason(); });

    QScrollArea *form = scrollingForm(tk::column({
        tk::stretch(),
        tk::gap(kGapAroundNotice),
        tk::row({tk::gap(kNoticeInset), tk::expanded(_notice), tk::gap(kNoticeInset)}),
        tk::gap(kGapAroundNotice),
        tk::centered(_email),
        tk::gap(kGapBetweenFields),
        tk::centered(reason),
        tk::gap(kGapBetweenFields),
        tk::centered(_comment),
        tk::gap(kGapBetweenFields),
        tk::centered(_sendButton),
        tk::stretch(),
    }));
    // The reason is never typed in, so only the e-mail and comment carets are followed.
    followCaret(form, _email->editor());
    followCaret(form, _comment->editor());
    auto *page = tk::column({
        _title,
        tk::expanded(form),
        tk::gap(kGapAtBottom),
    });
    page->setContentsMargins(kInset, kInset, kInset, kInset);
    setLayout(page);
    // Tab goes from the e-mail to the reason tap area, then the comment, then the send button.
    setTabOrder(_email->editor(), reason);
    setTabOrder(reason, _comment->editor());
    setTabOrder(_comment->editor(), _sendButton);

    rebuild();
    kit::onThemeChanged(this, [this] { _title->setStyle(kit::theme(this).textTheme.titleMedium); });
    // While reportStateProvider is loading, the button gets no handler. The task returned by
    // sendReport is not awaited.
    _sendArea = std::make_unique<SendButtonArea>(
        _sendButton, [](tk::WatchScope &scope) { return scope.watch(reportStateProvider) == ReportState::loading; },
        [this](tk::ProviderContainer &ref) {
            sendReport(&ref, this, _commentController, _objectController, _emailController);
        });
    // Any change of the three texts decides again whether sending is possible.
    for (QTextDocument *controller : {_commentController, _emailController, _objectController})
        connect(controller, &QTextDocument::contentsChanged, this, &ReportStaffScreen::_onFieldChanged);
}

ReportStaffScreen::~ReportStaffScreen() = default;

bool ReportStaffScreen::isValidData() const
{
    // Reads the three documents afresh on each call, so the result follows the current texts.
    return !_commentController->isEmpty() && !_objectController->isEmpty()
        && ConvalidateData::isValidEmail(_emailController->toPlainText());
}

void ReportStaffScreen::_onFieldChanged()
{
    // The result is both stored for sendDisabled() and handed to the area, so the two agree after
    // every change.
    _sendDisabled = !isValidData();
    _sendArea->setDisabled(_sendDisabled);
}

void ReportStaffScreen::_pickReason()
{
    pickReason(this);
}

QCoro::Task<std::optional<QString>> ReportStaffScreen::selectObject(QWidget *context, QStringList reasons)
{
    // Without a shell there is no window to show the dialog over, so the answer is none.
    tk::Shell *shell = tk::Shell::of(context);
    if (!shell)
        co_return std::nullopt;
    tk::DialogOptions options;
    options.cornerRadius = 12;
    // The picker is created here with the moved reasons list and handed to showDialog.
    const std::optional<QVariant> answer = co_await shell->showDialog(new ReasonPicker(std::move(reasons)), options);
    // Closing with the glyph pops with no value, which gives either no answer or an invalid
    // QVariant; both count as no choice. A row's answer is its displayed, translated text.
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    co_return answer->toString();
}

void ReportStaffScreen::rebuild()
{
    _title->setText(kit::translate(this, kTitleKey));
    // The notice and the thanks are separated by a single line break. The reason's document is
    // left alone, so a reason already picked keeps the language it was picked in.
    _notice->setText(kit::translate(this, kNoticeKey) + QLatin1Char('\n') + kit::translate(this, kNoticeThanksKey));
    _email->editor()->setPlaceholderText(kit::translate(this, kEmailKey));
    _reason->editor()->setPlaceholderText(kit::translate(this, kReasonKey));
    _comment->editor()->setPlaceholderText(kit::translate(this, kCommentKey));
}
