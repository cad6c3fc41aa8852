#pragma once
// Turns the class names stored in projects, libraries and the clipboard into objects. Each family
// (components, drivers, front-panel elements) has its own table, filled once at start from the
// libraries' row tables, before anything is loaded. Names compare without regard to case.
//
// The name is the object's, not its C++ type's: a registry that creates an object hands it the
// name of its row, and streams write that name. So a variant of a family is one more row with its
// own name, never an empty subclass.

#include <QHash>
#include <QString>
#include <QStringList>
#include <span>
#include <stdexcept>

// "Klasse <name> nicht gefunden": a stream names a class nobody registered.
class EClassNotFound : public std::runtime_error {
public:
    explicit EClassNotFound(const QString& className);
    const QString& className() const { return className_; }
    const QString& message() const { return message_; }

private:
    QString className_;
    QString message_;
};

// A fixed list of class names (what a complete program registers) as a string list.
QStringList KlassenNamenListe(std::span<const char* const> Namen);

template <class Base, class... Args>
class TKlassenRegister {
public:
    using Fabrik = Base* (*)(Args...);

    // One row of a library's class table.
    struct Zeile {
        const char* Klasse;
        Fabrik Erzeuge;
        const char* Seite = nullptr; // the palette page (library file) offering it; none for bases
    };

    template <class T> static Base* Neu(Args... a) { return new T(a...); }

    // A name registered before keeps its first factory.
    void Register(const QString& name, Fabrik make)
    {
        const QString key = name.toLower();
        if (!table_.contains(key)) {
            table_.insert(key, Entry{name, make});
            order_.append(name);
        }
    }
    template <class T> void Register(const QString& name) { Register(name, &Neu<T>); }
    void Register(std::span<const Zeile> Zeilen)
    {
        for (const Zeile& z : Zeilen)
            Register(QString::fromLatin1(z.Klasse), z.Erzeuge);
    }

    // nullptr when the name is unknown.
    Fabrik Lookup(const QString& name) const
    {
        const auto it = table_.constFind(name.toLower());
        return it == table_.constEnd() ? nullptr : it->make;
    }
    // Raises EClassNotFound when the name is unknown.
    Fabrik Find(const QString& name) const
    {
        if (Fabrik f = Lookup(name))
            return f;
        throw EClassNotFound(name);
    }
    // A new object of that class, carrying the registered spelling of its name where the base
    // can carry one. Raises EClassNotFound when the name is unknown.
    Base* Create(const QString& name, Args... a) const
    {
        const auto it = table_.constFind(name.toLower());
        if (it == table_.constEnd())
            throw EClassNotFound(name);
        Base* obj = it->make(a...);
        if constexpr (requires { obj->SetKlassenName(it->name); })
            obj->SetKlassenName(it->name);
        return obj;
    }

    bool Contains(const QString& name) const { return table_.contains(name.toLower()); }
    // The registered spelling of a name, empty when unknown.
    QString RegisteredName(const QString& name) const
    {
        const auto it = table_.constFind(name.toLower());
        return it == table_.constEnd() ? QString() : it->name;
    }
    // Names in registration order (the developer's "Create" list).
    const QStringList& Names() const { return order_; }
    int Count() const { return int(order_.size()); }
    void Clear()
    {
        table_.clear();
        order_.clear();
    }

private:
    struct Entry {
        QString name;
        Fabrik make;
    };
    QHash<QString, Entry> table_;
    QStringList order_;
};
