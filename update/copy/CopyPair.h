#pragma once

#include <QString>

// One copy order: the source goes to the target. The pairing of the checked rows hands its pairs
// in this form to the copy and to the batch files alike.
struct CopyPair {
    QString source;
    QString target;

    friend bool operator==(const CopyPair&, const CopyPair&) = default;
};
