#pragma once
// Start scene "ObbExtract": on Android copies the two files of the main page dataset from the
// streaming assets into private storage on every start, then opens "00_Init"; elsewhere it opens
// "00_Init" at once. A file that cannot be read is not written (the copy already there stays)
// and the error is logged; a copy is written to a temporary file and renamed.

#include <string>

#include "engine/core/Component.h"

namespace bv {
class WebRequest;
}

namespace brimvale {

class ObbExtractor : public bv::Component {
public:
    void start() override;
    bv::Routine ExtractObbDatasets();
    void Save(const bv::WebRequest& w, const std::string& outputPath);
};

} // namespace brimvale
