// The registers of a long-used installation for the benchmarks, written through the registers
// themselves: things with parts, people with an address and a phone, and loans, each with its
// collection log.
#pragma once

#include <QString>

namespace quillo::bench {

QString SampleThing(int aIndex);
QString SampleType(int aIndex);
QString SampleAlias(int aIndex);

// aCount things in "Coisas.coisa" of aDir.
void WriteSampleThings(const QString& aDir, int aCount);
// aCount people in "Pessoas" of aDir.
void WriteSamplePeople(const QString& aDir, int aCount);
// aCount loans in "Emprestimos.empst" of aDir: thing i lent to person i modulo aPeople, each
// with a collection log holding one reminder sent.
void WriteSampleLoans(const QString& aDir, int aCount, int aPeople);

}  // namespace quillo::bench
