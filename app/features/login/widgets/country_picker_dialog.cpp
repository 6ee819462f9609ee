/*
 * The country selector's list: every country named in one language, filtered by the search text
 * and painted row by row in a list view, or a centred "no results" text when nothing matches.
 * rebuild() loads the translated texts and the full country list, then reruns the current search;
 * each search resets the model and places the highlight again. The list never takes the focus, so
 * eventFilter turns the search field's arrow, page and Enter keys into moves and picks on the
 * list. A pick pops the shell with the region code, and only while this dialog is the shell's
 * current page.
 */
#include "features/login/widgets/country_picker_dialog.h"

#include "features/login/widgets/outlined_input.h"
#include "features/report/widgets/scrolling_form.h"
#include "localization/app_localization.h"
#include "utils/color_constant.h"
#include "widget/asset_image.h"
#include "widget/custom_icon.h"
#include "widget/custom_text.h"
#include "widget/icon_cache.h"
#include "widget/kit_context.h"

#include <tk/shell/shell.h>
#include <tk/views/layout.h>

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

constexpr int kPadding = 24;
constexpr int kSearchHeight = 55;
constexpr int kGapBelowSearch = 16;
constexpr int kRowHeight = 48;
constexpr int kRowInset = 16;
constexpr QSizeF kFlag{32, 24};
constexpr int kFlagGap = 16;
constexpr double kSearchIconSize = 18;
// The model role that carries a row's region code, read back by highlighted() and _pick().
constexpr int kRegionRole = Qt::UserRole;

// The language the list is named and sorted in: the shell's current language when the tables
// have it, else the fallback one, as every other text of the console; and the table lookup of a
// region's name in that language alone.
struct ListLanguage {
    QString language;
    PhoneCountries::TableName tableName;
};

// Without a shell: English and an empty lookup. The shell's locale is replaced by its fallback
// when it is empty or the translations have no table for its language code.
ListLanguage listLanguage(const tk::Shell *shell)
{
    if (!shell)
        return {QStringLiteral("en"), {}};
    tk::Locale locale = shell->locale();
    if (locale.isEmpty() || !shell->translations().languageTable(locale.languageCode))
        locale = shell->fallbackLocale();
    const QString language = locale.languageCode;
    const tk::TranslationsStore *store = &shell->translations();
    // The lookup keeps a pointer to the shell's translations store, so it is only usable while
    // that store exists.
    return {language, [locale, store](const QString &region) -> std::optional<QString> {
                const QString key = QStringLiteral("country.") + region;
                // The fallback is the language itself, so no other language's text stands in.
                const tk::Locale own(locale.languageCode);
                const QString text = AppLocalization::translate(key, tk::TranslationContext{locale, own, *store});
                // A translation equal to its own key counts as none, so the region has no name in
                // this language.
                return text == key ? std::nullopt : std::optional<QString>(text);
            }};
}

} // namespace

// The countries shown, one row each.
class CountryListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setCountries(QList<PhoneCountry> countries)
    {
        beginResetModel();
        // The reset clears the view's current index, which is why _search() reads the highlight
        // before calling this.
        _countries = std::move(countries);
        endResetModel();
    }
    const QList<PhoneCountry> &countries() const { return _countries; }

    // A flat list: a valid parent has no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_countries.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= _countries.size())
            return {};
        const PhoneCountry &country = _countries[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return country.name;
        case Qt::AccessibleTextRole:
            return country.name + QLatin1Char(' ') + country.dialCode();
        case kRegionRole:
            return country.regionCode;
        default:
            return {};
        }
    }

private:
    QList<PhoneCountry> _countries;
};

namespace {

// One row: the flag, the name, and the dialling code at the trailing edge; the row under the
// pointer and the highlighted one on the theme's row tint.
class CountryRowDelegate : public QStyledItemDelegate {
public:
    // The delegate reads PhoneCountry records straight from the model rather than through data().
    CountryRowDelegate(const CountryListModel *model, QWidget *view) : QStyledItemDelegate(view), _model(model), _view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every row has the same height, which the page size in eventFilter also counts on.
        return {option.rect.width(), kRowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const PhoneCountry &country = _model->countries().at(index.row());
        const tk::ThemeData &theme = kit::theme(_view);
        const QRectF row = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Hover only reaches the delegate because the list has mouse tracking on.
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            const QColor tint = kit::isDark(_view) ? ColorConstant::blackLightQuorvin() : ColorConstant::selectGoldQuorvin();
            painter->setPen(Qt::NoPen);
            painter->setBrush(tint);
            // The tint is inset 4 px on each side, so its edge sits 4 px inside the list's own
            // edge.
            painter->drawRoundedRect(row.adjusted(4, 2, -4, -2), 8, 8);
        }
        const QPixmap flag = IconCache::image(AssetImage::resourcePath(country.flagAsset()), kFlag,
                                              painter->device()->devicePixelRatioF());
        const double flagX = row.left() + kRowInset;
        // A flag that fails to load is skipped; the name still starts at the same x, so names stay
        // aligned.
        if (!flag.isNull()) {
            // The device-independent size keeps the vertical centring correct on high-density
            // screens.
            const QSizeF own = flag.deviceIndependentSize();
            painter->drawPixmap(QPointF(flagX, row.center().y() - own.height() / 2), flag);
        }
        const tk::TextStyle text = theme.textTheme.bodyMedium;
        painter->setFont(text.font());
        painter->setPen(text.color);
        const QFontMetricsF metrics(text.font());
        const QString code = country.dialCode();
        const double codeWidth = metrics.horizontalAdvance(code);
        // The dialling code is laid out first, from the trailing edge; the name gets whatever is
        // left. Example: flagX = left + 16 and nameX = left + 16 + 32 + 16 = left + 64, and the
        // name box ends 16 px before the code.
        const QRectF codeBox(row.right() - kRowInset - codeWidth, row.top(), codeWidth + 1, row.height());
        painter->drawText(codeBox, Qt::AlignRight | Qt::AlignVCenter, code);
        const double nameX = flagX + kFlag.width() + kFlagGap;
        const QRectF nameBox(nameX, row.top(), codeBox.left() - kFlagGap - nameX, row.height());
        painter->drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(country.name, Qt::ElideRight, nameBox.width()));
        painter->restore();
    }

private:
    const CountryListModel *_model;
    QWidget *_view;
};

} // namespace

CountryPickerDialog::CountryPickerDialog(const QString &selectedRegion, QWidget *parent)
    : QWidget(parent), _selected(selectedRegion),
      _searchIcon(new CustomIcon(QStringLiteral("magnifying-glass-solid"), kSearchIconSize)),
      _searchField(new OutlinedInput(_searchIcon, QSize(kSize.width() - 2 * kPadding, kSearchHeight),
                                     OutlinedInput::Hint::Theme)),
      _list(new QListView), _model(new CountryListModel(this)),
      _noResults(new CustomText({}, Qt::AlignCenter))
{
    setObjectName(QStringLiteral("country-picker"));
    setFixedSize(kSize);
    searchInput()->setObjectName(kSearchKey);
    _noResults->setObjectName(kNoResultsKey);
    _noResults->hide();

    _list->setObjectName(QStringLiteral("country-list"));
    _list->setModel(_model);
    _list->setItemDelegate(new CountryRowDelegate(_model, _list));
    _list->setUniformItemSizes(true);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setMouseTracking(true);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setFocusPolicy(Qt::NoFocus); // the keys stay with the search field
    _list->viewport()->setAutoFillBackground(false);
    // A transparent base lets the dialog's own background show behind the rows.
    QPalette transparent = _list->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    _list->setPalette(transparent);
    useThinScrollBar(_list);
    connect(_list, &QListView::clicked, this, &CountryPickerDialog::_pick);

    setLayout(tk::column({
        tk::gap(kPadding),
        tk::row({tk::gap(kPadding), _searchField, tk::gap(kPadding)}),
        tk::gap(kGapBelowSearch),
        tk::expanded(tk::row({tk::gap(kPadding - 4), tk::expanded(_list), tk::expanded(_noResults), tk::gap(kPadding - 4)})),
        tk::gap(kPadding),
    }));

    // The filter receives the search field's keys before the line edit does (see eventFilter).
    searchInput()->installEventFilter(this);
    connect(searchInput(), &QLineEdit::textChanged, this, &CountryPickerDialog::_search);
    // Focusing the dialog focuses the search field.
    setFocusProxy(searchInput());
    _buildDecoration();
    kit::onThemeChanged(this, [this] { _buildDecoration(); });
    rebuild();
}

void CountryPickerDialog::_buildDecoration()
{
    _searchIcon->setColor(kit::theme(this).textTheme.bodyMedium.color);
    // Repainting the viewport is needed because the delegate reads the theme's colours only when
    // it paints.
    _list->viewport()->update();
}

CountryPickerDialog::~CountryPickerDialog() = default;

QLineEdit *CountryPickerDialog::searchInput() const
{
    return _searchField->lineEdit();
}

const QList<PhoneCountry> &CountryPickerDialog::shown() const
{
    return _model->countries();
}

QString CountryPickerDialog::highlighted() const
{
    const QModelIndex current = _list->currentIndex();
    return current.isValid() ? current.data(kRegionRole).toString() : QString();
}

void CountryPickerDialog::rebuild()
{
    // Running the current query again keeps the filter after a language change, now applied to
    // names in the new language.
    searchInput()->setPlaceholderText(kit::translate(this, kSearchKey));
    _noResults->setText(kit::translate(this, kNoResultsKey));
    const ListLanguage language = listLanguage(tk::Shell::of(this));
    _countries = PhoneCountries::all(language.language, language.tableName);
    _search(searchInput()->text());
}

void CountryPickerDialog::_search(const QString &query)
{
    // Read before the model reset, which drops the current index.
    const QString before = highlighted();
    _model->setCountries(PhoneCountries::search(_countries, query));
    const bool empty = _model->rowCount() == 0;
    _list->setVisible(!empty);
    _noResults->setVisible(empty);
    if (empty)
        return;
    // The country highlighted before, else the one chosen in the field, else the first.
    const auto rowOf = [this](const QString &region) {
        const QList<PhoneCountry> &rows = _model->countries();
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].regionCode == region)
                return int(i);
        return -1;
    };
    int row = before.isEmpty() ? -1 : rowOf(before);
    // The region chosen in the field is used only while the query is blank.
    if (row < 0 && query.trimmed().isEmpty())
        row = rowOf(_selected);
    // When neither country is in the results, row is −1 and the first row is highlighted.
    _highlight(std::max(row, 0));
}

void CountryPickerDialog::_highlight(int row)
{
    const int rows = _model->rowCount();
    // With no rows there is nothing to highlight, and clamping to rows − 1 would give −1.
    if (rows == 0)
        return;
    // The clamp keeps the highlight at the ends: Up on row 0 stays on row 0, and Down from no
    // current row (−1) goes to row 0.
    const QModelIndex index = _model->index(std::clamp(row, 0, rows - 1));
    _list->setCurrentIndex(index);
    _list->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void CountryPickerDialog::_pick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString region = index.data(kRegionRole).toString();
    // Only while the dialog is the shell's top page; a second pick after it has been popped pops
    // nothing.
    if (tk::Shell *shell = tk::Shell::of(this); shell && shell->currentWidget() == this)
        shell->pop(QVariant(region));
}

bool CountryPickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == searchInput() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The Enter held down on the selector that opened the list picks nothing.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->isAutoRepeat())
            return true;
        const int row = _list->currentIndex().row();
        // One row fewer than fit in the viewport, and never less than one. Example: a 384 px
        // viewport gives 384 / 48 − 1 = 7 rows per page.
        const int page = std::max(1, _list->viewport()->height() / kRowHeight - 1);
        switch (key->key()) {
        case Qt::Key_Down:
            _highlight(row + 1);
            return true;
        case Qt::Key_Up:
            _highlight(row - 1);
            return true;
        case Qt::Key_PageDown:
            _highlight(row + page);
            return true;
        case Qt::Key_PageUp:
            _highlight(row - page);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With no results the key is still consumed but picks nothing.
            if (_list->isVisible())
                _pick(_list->currentIndex());
            return true;
        default:
            break;
        }
    }
    // All other keys, and any key on another object, go on as normal, so typing still edits the
    // query.
    return QWidget::eventFilter(watched, event);
}
