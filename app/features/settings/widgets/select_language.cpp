/*
 * Shows the chosen language as a flag and a translated name in a display-only field and opens the
 * language picker when pressed. The constructor derives the code and item pair from the code it is
 * given. A pick replaces the pair, refreshes the flag and the hint, then pops the picker, sets the
 * shell's locale and stores the language code in the background.
 */
#include "features/settings/widgets/select_language.h"

#include "core/services/storage/detached_writes.h"
#include "default_values/margins.h"
#include "features/settings/widgets/language_picker_dialog.h"
#include "utils/color_constant.h"
#include "widget/asset_image.h"
#include "widget/custom_text_form_field.h"
#include "widget/icon_glyph.h"
#include "widget/kit_context.h"

#include <tk/shell/shell.h>
#include <tk/views/layout.h>

#include <QPointer>

#include <cmath>

namespace {

constexpr int kFlagLimit = 80;
constexpr int kSuffixLimit = 55;
constexpr char32_t kEllipsisGlyph = 0xF141;
constexpr double kEllipsisSize = 20;
constexpr int kGapAroundEllipsis = 16;

// The flag fits into what the margin leaves of the field's height and of the prefix's limit.
QSizeF flagBox()
{
    const QMarginsF &margin = Margins::iconStdFlagTextView();
    // With margins of 8 on every side and a field 56 high, the box is 80 - 16 = 64 wide and 56 -
    // 16 = 40 high.
    return {kFlagLimit - margin.left() - margin.right(),
            std::min(kFlagLimit, CustomTextFormField::kHeight) - margin.top() - margin.bottom()};
}

} // namespace

SelectLanguage::Pair SelectLanguage::pairFor(const QString &code)
{
    const LanguageOption &option = languageOptionFor(code);
    return {option.code, option.item};
}

SelectLanguage::SelectLanguage(const QString &code, QWidget *parent)
    : tk::Pressable(parent), _pair(pairFor(code)), _flag(new AssetImage(LanguageOption::flagOf(_pair.code), flagBox()))
{
    setObjectName(kName);
    setCursor(Qt::PointingHandCursor);
    connect(this, &tk::Pressable::clicked, this, &SelectLanguage::selectLanguage);
    // The widget takes the field's size, so the press area is the whole field.
    setFixedSize(CustomTextFormField::kWidth, CustomTextFormField::kHeight);

    const QMarginsF &margin = Margins::iconStdFlagTextView();
    auto *prefix = new QWidget;
    prefix->setLayout(tk::row({tk::gap(int(std::lround(margin.left()))), tk::centered(_flag),
                               tk::gap(int(std::lround(margin.right())))}));
    auto *suffix = new QWidget;
    suffix->setLayout(tk::row({tk::gap(kGapAroundEllipsis),
                               tk::centered(new IconGlyph(kEllipsisGlyph, kEllipsisSize, ColorConstant::goldQuorvin())),
                               tk::gap(kGapAroundEllipsis)}));
    suffix->setMaximumSize(kSuffixLimit, kSuffixLimit);
    _field = new CustomTextFormField({}, prefix, suffix);
    setLayout(tk::column({_field}));
    // _show sets the flag and the hint for the starting pair.
    _show();
}

SelectLanguage::~SelectLanguage() = default;

QString SelectLanguage::flag() const
{
    return _flag->asset();
}

QString SelectLanguage::hintText() const
{
    return _field->hintText();
}

void SelectLanguage::_show()
{
    _flag->setAsset(LanguageOption::flagOf(_pair.code));
    rebuild();
}

void SelectLanguage::rebuild()
{
    _field->setHintText(kit::translate(this, LanguageOption::labelKeyOf(_pair.item)));
}

void SelectLanguage::selectLanguage()
{
    tk::Shell *shell = tk::Shell::of(this);
    if (!shell)
        return;
    // The guard makes a pick that arrives after this field is destroyed do nothing.
    const QPointer<SelectLanguage> self(this);
    auto *picker = new LanguagePickerDialog([self](const LanguageOption &option, std::shared_ptr<StorageService> storage) {
        if (self)
            self->_pick(option, std::move(storage));
    });
    // The answer is not waited for: a pick acts through the callback, a close changes nothing.
    shell->showDialog(picker, LanguagePickerDialog::dialogOptions());
    // Focus moves to the picker so that its arrow keys and Enter work at once.
    picker->setFocus(Qt::OtherFocusReason);
}

void SelectLanguage::_pick(const LanguageOption &option, std::shared_ptr<StorageService> storage)
{
    // The pair changes first, so _show and any later rebuild use the new item's label.
    _pair = {option.code, option.item};
    _show();
    _updateLanguage(option.locale, std::move(storage));
}

void SelectLanguage::_updateLanguage(const tk::Locale &locale, std::shared_ptr<StorageService> storage)
{
    tk::Shell *shell = tk::Shell::of(this);
    if (shell) {
        // A dialog on top has no route name: the picker.
        if (shell->currentRouteName().isEmpty())
            shell->pop();
        // Only the language code is stored, e.g. "ja", without its country.
        shell->setLocale(locale);
    }
    // Without a store the locale still changes for this run but is not saved.
    if (storage)
        storeDetached(std::move(storage), kLanguageKey, locale.languageCode.toStdString());
}
