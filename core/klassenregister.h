#pragma once
// Turns the class names stored in projects, libraries and the clipboard into objects. Each family
// (components, drivers, front-panel elements) has its own table; names compare without regard to
// case. The tables are filled once at start, before anything is loaded.

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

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
        // The name a stream writes for an object of this class (the first name given to it).
        typeNames_.try_emplace(std::type_index(typeid(T)), RegisteredName(name));
    }

    // The registered name of an object's own class; empty when its class was registered only
    // through a plain factory or not at all.
    QString NameOf(const Base& obj) const
    {
        const auto it = typeNames_.find(std::type_index(typeid(obj)));
        return it == typeNames_.end() ? QString() : it->second;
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
        typeNames_.clear();
    }

private:
    struct Entry {
        QString name;
        Fabrik make;
    };
    QHash<QString, Entry> table_;
    QStringList order_;
    std::unordered_map<std::type_index, QString> typeNames_;
};

class TBauteil;
class TIOInterface;

// Components (everything on a circuit sheet) and hardware drivers.
TKlassenRegister<TBauteil>& BauteilKlassen();
TKlassenRegister<TIOInterface>& TreiberKlassen();

// The classes of the component model itself: the bases a stream may name (TBauteil, TIOBauteil,
// TGrundBT), the macro and its pin, wires, text and jump labels, and the driver base
// TIOInterface. Component and driver families register their own classes next to these;
// registering again changes nothing.
void RegisterKernKlassen(TKlassenRegister<TBauteil>& Bauteile = BauteilKlassen(),
                         TKlassenRegister<TIOInterface>& Treiber = TreiberKlassen());

// Every component and driver class a complete program registers, as projects, libraries and the
// palette name them: the main window checks the tables against these once they are filled.
const QStringList& VorgeseheneBauteilKlassen();
const QStringList& VorgeseheneTreiberKlassen();
// The names of those two lists that are not registered (yet), components first.
QStringList FehlendeKlassen(const TKlassenRegister<TBauteil>& Bauteile = BauteilKlassen(),
                            const TKlassenRegister<TIOInterface>& Treiber = TreiberKlassen());

// Creation by a stored class name, as every loader does it: an old hardware component name
// (and "TBTHardware") makes a hardware component for its driver, any other name goes through
// the component table. An unknown name raises EClassNotFound.
std::unique_ptr<TBauteil> ErzeugeBauteil(const QString& KlassenName);
