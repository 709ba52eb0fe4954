/*
 * Each handle closes its ICU object with ucnv_close or utrans_close when it leaves scope, so an
 * early return leaks nothing; an empty handle calls neither.
 */
#pragma once
// Owning handles for ICU objects; for platform sources only.

#include <unicode/ucnv.h>
#include <unicode/utrans.h>

#include <memory>

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

struct TransliteratorCloser {
    void operator()(UTransliterator* transliterator) const { utrans_close(transliterator); }
};
using TransliteratorPtr = std::unique_ptr<UTransliterator, TransliteratorCloser>;
