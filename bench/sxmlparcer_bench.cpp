// Throughput of the XML tokenizer over a server answer of telemetry records,
// and of translator lookups in a dictionary of a few thousand keys.
#include "common/SXMLParcer.h"
#include "common/Translator.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QByteArray recordList(int records)
{
    // The header and opening tag come first; the records and the closing tag follow.
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?><RECORDS>)";
    for (int i = 0; i < records; ++i) {
        // Every record holds a numeric character reference and non-ASCII UTF-8 text, so the input
        // is not plain ASCII.
        xml += "<REC><RECID>" + QByteArray::number(1000000 + i) + "</RECID><OBJID>17</OBJID>"
               "<RECTIME>2008/11/25 13:05:09</RECTIME><RECTYPE>3</RECTYPE><RECSTATE>1</RECSTATE>"
               "<GPSLONGITUDE>21012345</GPSLONGITUDE><GPSLATITUDE>52229876</GPSLATITUDE>"
               "<GPSSPEED>54</GPSSPEED><MESSAGE>Kierowca &#38; pojazd: Łódź</MESSAGE></REC>";
    }
    return xml + "</RECORDS>";
}

void BM_TokenizeRecords(benchmark::State &state)
{
    const QByteArray xml = recordList(static_cast<int>(state.range(0)));
    SXMLParcer p;
    for (auto _ : state) {
        // The text is set again each round, so each iteration tokenizes the whole answer.
        p.SetText(xml);
        int tags = 0;
        // Loops until NextTag returns 1; each other result counts as one tag.
        while (p.NextTag() != 1)
            ++tags;
        benchmark::DoNotOptimize(tags);
    }
    state.SetBytesProcessed(state.iterations() * xml.size());
    // Items are records, not tags, so the rate is records per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TokenizeRecords)->Arg(1000);

void BM_TranslateLookup(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.trs");
    QByteArray file;
    // 3000 CRLF-terminated key:=text lines with keys spread over 97 forms; line i = 1460 has
    // Form5, since 1460 % 97 = 5.
    for (int i = 0; i < 3000; ++i)
        file += "OrvelClient*Form" + QByteArray::number(i % 97) + "*Component" + QByteArray::number(i)
                + "*Caption:=Text " + QByteArray::number(i) + "\r\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(file);
    f.close();
    TTranslator t;
    t.LoadFile(path);
    // Matches the i = 1460 line, so the lookup finds a key in the file rather than returning the
    // default text.
    const QString key = QStringLiteral("OrvelClient*Form5*Component1460*Caption");
    for (auto _ : state)
        benchmark::DoNotOptimize(t.Translate(key, QStringLiteral("Domyślny")));
}
BENCHMARK(BM_TranslateLookup);

} // namespace
