#pragma once
// A text of at most N characters, cut on every assignment, as the short strings of the records
// were. Names, labels and captions that the records limit keep their limit whatever sets them.

#include <QString>

template <int N>
class TKurzText {
public:
    static constexpr int MaxLaenge = N;

    TKurzText() = default;
    TKurzText(const QString& s) : fText(s.left(N)) {}
    TKurzText(const char* s) : TKurzText(QString::fromUtf8(s)) {}
    TKurzText& operator=(const QString& s)
    {
        fText = s.left(N);
        return *this;
    }
    TKurzText& operator=(const char* s) { return *this = QString::fromUtf8(s); }

    operator const QString&() const { return fText; }
    const QString& str() const { return fText; }
    bool isEmpty() const { return fText.isEmpty(); }
    qsizetype length() const { return fText.length(); }

    friend bool operator==(const TKurzText& a, const QString& b) { return a.fText == b; }
    friend bool operator==(const TKurzText& a, const TKurzText& b) { return a.fText == b.fText; }

private:
    QString fText;
};
