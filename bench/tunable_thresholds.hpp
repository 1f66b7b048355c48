// The thresholds of the tuning program's own build of the library
// (QUILLON_TUNING_PROGRAM, see kernel/tuning.hpp): each one that tune.cpp
// measures is a variable here, starting from the header's value, so that the
// program can move it between two timings. Thresholds not listed stay the
// header's constants. Included by kernel/tuning.hpp only.
#pragma once

namespace quillon {

struct TunableThresholds : Tuning<LimbBits> {
    using Header = Tuning<LimbBits>;
    static inline Word KaratsubaThreshold = Header::KaratsubaThreshold;
    static inline Word KaratsubaSquareThreshold = Header::KaratsubaSquareThreshold;
    static inline Word Toom3Threshold = Header::Toom3Threshold;
    static inline Word Toom4Threshold = Header::Toom4Threshold;
    static inline Word Toom6Threshold = Header::Toom6Threshold;
    static inline Word Toom8Threshold = Header::Toom8Threshold;
    static inline Word Toom62Threshold = Header::Toom62Threshold;
    static inline Word TransformThreshold = Header::TransformThreshold;
    static inline double TransformPointCost = Header::TransformPointCost;
    static inline Word DivisionRecursionThreshold = Header::DivisionRecursionThreshold;
    static inline Word NewtonReciprocalThreshold = Header::NewtonReciprocalThreshold;
    static inline Word NewtonDivisionWindows = Header::NewtonDivisionWindows;
    static inline Word NewtonDivisionThreshold = Header::NewtonDivisionThreshold;
    static inline Word DivisionTransformThreshold = Header::DivisionTransformThreshold;
    static inline Word ReciprocalThreshold = Header::ReciprocalThreshold;
    static inline Word SplitConversionThreshold = Header::SplitConversionThreshold;
    static inline Word SplitParseThreshold = Header::SplitParseThreshold;
    static inline Word FactorialSquareThreshold = Header::FactorialSquareThreshold;
    static inline Word FactorialLeafLimit = Header::FactorialLeafLimit;
};

}  // namespace quillon
