#pragma once
#include <QtGlobal>
#include <QString>

// Fixed-point money: a signed 64-bit count of ten-thousandths. Products and quotients are formed
// in double and brought back by rounding to the nearest ten-thousandth, ties to even.
class TMoney
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr TMoney() = default;
    static constexpr TMoney FromRaw(qint64 ARaw) { TMoney m; m.FValue = ARaw; return m; }
    static TMoney FromDouble(double AValue);
    static TMoney FromInt(qint64 AUnits) { return FromRaw(AUnits * Scale); }

    constexpr qint64 Raw() const { return FValue; }
    double ToDouble() const { return double(FValue) / double(Scale); }
    bool IsZero() const { return FValue == 0; }

    TMoney operator+(TMoney A) const { return FromRaw(FValue + A.FValue); }
    TMoney operator-(TMoney A) const { return FromRaw(FValue - A.FValue); }
    TMoney operator-() const { return FromRaw(-FValue); }
    TMoney &operator+=(TMoney A) { FValue += A.FValue; return *this; }
    TMoney &operator-=(TMoney A) { FValue -= A.FValue; return *this; }
    TMoney operator*(double A) const { return FromDouble(ToDouble() * A); }
    TMoney operator/(double A) const { return FromDouble(ToDouble() / A); }
    TMoney operator*(TMoney A) const { return FromDouble(ToDouble() * A.ToDouble()); }
    TMoney operator/(TMoney A) const { return FromDouble(ToDouble() / A.ToDouble()); }

    bool operator==(TMoney A) const { return FValue == A.FValue; }
    bool operator!=(TMoney A) const { return FValue != A.FValue; }
    bool operator<(TMoney A) const { return FValue < A.FValue; }
    bool operator<=(TMoney A) const { return FValue <= A.FValue; }
    bool operator>(TMoney A) const { return FValue > A.FValue; }
    bool operator>=(TMoney A) const { return FValue >= A.FValue; }

    // Plain text with four decimals and a point ("-12.3400"), for logs and tests.
    QString ToString() const;

private:
    qint64 FValue = 0;
};

// Rounds to ADigits decimals, ties to even, as the columns' declared scales require.
double RoundToScale(double AValue, int ADigits);
