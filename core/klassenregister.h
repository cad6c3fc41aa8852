#pragma once
// Turns the class names stored in projects, libraries and the clipboard into objects. Each family
// (components, drivers, front-panel elements) has its own table; names compare without regard to
// case. The tables are filled once at start, before anything is loaded.

#include <QHash>
#include <QString>
#include <QStringList>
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

template <class Base, class... Args>
class TKlassenRegister {
public:
    using Fabrik = Base* (*)(Args...);

    // A name registered before keeps its first class.
    void Register(const QString& name, Fabrik make)
    {
        const QString key = name.toLower();
        if (!table_.contains(key)) {
            table_.insert(key, Entry{name, make});
            order_.append(name);
        }
    }
    template <class T> void Register(const QString& name)
    {
        Register(name, [](Args... a) -> Base* { return new T(a...); });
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
    Base* Create(const QString& name, Args... a) const { return Find(name)(a...); }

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

class TBauteil;
class TIOInterface;

// Components (everything on a circuit sheet) and hardware drivers.
TKlassenRegister<TBauteil>& BauteilKlassen();
TKlassenRegister<TIOInterface>& TreiberKlassen();
