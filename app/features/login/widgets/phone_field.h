#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QValidator>
#include <QWidget>

class OutlinedInput;

// Keeps decimal digits only: other characters typed or pasted are dropped, digits of other
// scripts become ASCII ones.
class DigitsOnlyValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &position) const override;
};

// The phone field, 380 × 55: the country selector (flag and dialling code; a click, Enter or
// Space opens the list of countries) and the national number, digits only, with an example
// number of the country as its hint.
class PhoneField : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{380, 55};

    explicit PhoneField(const QString &regionCode, QWidget *parent = nullptr);

    QString regionCode() const { return _regionCode; }
    // "+39" for Italy.
    QString dialCode() const;
    QString nationalNumber() const;
    void setRegion(const QString &regionCode);

    QWidget *countrySelector() const { return _selector; }
    QLineEdit *numberInput() const;
    // Opens the list of countries; a pick replaces the country.
    void openCountries();

signals:
    // The country or the number changed.
    void changed();
    // Enter in the number input (once for a key held down).
    void submitted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString _regionCode;
    QWidget *_selector;
    OutlinedInput *_input;
};
