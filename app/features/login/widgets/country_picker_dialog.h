#pragma once

#include "features/login/models/phone_country.h"

#include <tk/shell/rebuildable.h>

#include <QListView>
#include <QWidget>

class CustomIcon;
class CustomText;
class OutlinedInput;
class CountryListModel;

// The country selector's list, shown as a dialog of 800 × 500: a search field and every country
// with its flag and dialling code, sorted by name in the current language, or "no results" when
// the search finds nothing. The search field has the keyboard focus from the start. A click on a
// country, or Enter on the highlighted one (the arrow keys move it), closes the dialog with that
// country's region code; Escape closes it without one.
class CountryPickerDialog : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static constexpr QSize kSize{800, 500};
    static inline const QString kSearchKey = QStringLiteral("onboarding-phone.area-search");
    static inline const QString kNoResultsKey = QStringLiteral("general.text.no-results");

    explicit CountryPickerDialog(const QString &selectedRegion, QWidget *parent = nullptr);
    ~CountryPickerDialog() override;

    QLineEdit *searchInput() const;
    QListView *listView() const { return _list; }
    // The countries shown, in order.
    const QList<PhoneCountry> &shown() const;
    // The highlighted country's region code, or empty.
    QString highlighted() const;

    void rebuild() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _buildDecoration();
    void _search(const QString &query);
    void _highlight(int row);
    void _pick(const QModelIndex &index);

    QString _selected;
    QList<PhoneCountry> _countries;
    CustomIcon *_searchIcon;
    OutlinedInput *_searchField;
    QListView *_list;
    CountryListModel *_model;
    CustomText *_noResults;
};
