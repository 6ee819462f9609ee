#pragma once

#include "localization/app_localization.h"

#include <QString>

// The shell's translations store: the registrations merged in once, in order, and the lookup over
// them. Built before the first text is looked up and read-only afterwards.
class TranslationsStore {
public:
    using Table = AppLocalization::Table;

    // Adds the registrations in their order; a locale name registered again replaces its table.
    void merge(const AppLocalization::Registrations &registrations);

    // The merged registrations, in order.
    const AppLocalization::Registrations &registrations() const { return _registrations; }

    // The tables that serve one locale, in the order the lookup tries them; a missing one is
    // empty. The tables are shared with the store, so a chain is cheap to make and to keep.
    struct Chain {
        Table fullName; // language "_" country
        Table language; // the language part, the latest registration winning
        Table fallback; // the fallback language

        // The first table's text for `key`, else the key itself.
        QString lookup(const QString &key) const;
    };

    // Resolves the tables for a locale once, so that each lookup is at most three probes. An
    // empty language code means no current locale: every lookup then yields the key.
    Chain chain(const QString &languageCode, const QString &countryCode,
                const QString &fallbackLanguage = QStringLiteral("en")) const;

    // Looks `key` up for the locale without resolving a chain first (at most seven probes).
    QString translate(const QString &key, const QString &languageCode, const QString &countryCode,
                      const QString &fallbackLanguage = QStringLiteral("en")) const;

private:
    static const Table *_find(const QHash<QString, Table> &tables, const QString &name);
    const Table *_fullName(const QString &languageCode, const QString &countryCode) const;
    void _index();

    AppLocalization::Registrations _registrations;
    // Registrations with a country, by language then country: probing them needs no joined name.
    QHash<QString, QHash<QString, Table>> _byFullName;
    // Every registration by its language part (before the first "_"); later ones replace earlier.
    QHash<QString, Table> _byLanguage;
    // Registrations without a country, by name: the fallback locale has no country.
    QHash<QString, Table> _byBareName;
};
