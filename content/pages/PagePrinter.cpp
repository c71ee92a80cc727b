/*
 * Puts the rendered pages on paper-sized output and writes it to disk. The PDF and the print PNG
 * share drawOnSheet, which differs between them only in units per millimeter, so both place a page
 * identically. The recognition target skips the sheet and saves the bare page at its own pixel
 * size.
 */
#include "content/pages/PagePrinter.h"

#include "content/art/dinos/DinoShapes.h"
#include "content/pages/PageRenderer.h"
#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace bv::pages {

namespace {

constexpr double MmPerInch = 25.4;
constexpr double A4LongMm = 297.0, A4ShortMm = 210.0;

// Draws page `index` centered on an A4 landscape sheet whose user space has `unitsPerMm` units.
void drawOnSheet(cairo_t* cr, int index, double unitsPerMm) {
    double pageW = PagePrinter::PrintedWidthMm * unitsPerMm;
    // 277 mm wide gives 277 * 1351 / 2000 = 187.1 mm high, leaving margins of 10 mm at the sides
    // and about 11.4 mm above and below.
    double pageH = pageW * art::PageHeight / art::PageWidth;
    cairo_save(cr);
    cairo_translate(cr, (A4LongMm * unitsPerMm - pageW) / 2, (A4ShortMm * unitsPerMm - pageH) / 2);
    // Comes after the translation, so the offset is in sheet units while the page is drawn in its
    // own 2000 x 1351 coordinates.
    cairo_scale(cr, pageW / art::PageWidth, pageH / art::PageHeight);
    PageRenderer::draw(cr, index, PageStyle::LineArt);
    cairo_restore(cr);
}

} // namespace

bool PagePrinter::writePdf(const std::string& path) {
    // PDF user space has 72 points to the inch, so the sheet is about 841.9 x 595.3 points.
    double ptPerMm = 72.0 / MmPerInch;
    cairo_surface_t* surface =
        cairo_pdf_surface_create(path.c_str(), A4LongMm * ptPerMm, A4ShortMm * ptPerMm);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        Log::info("pages: cannot write " + path + ": " +
                  cairo_status_to_string(cairo_surface_status(surface)));
        cairo_surface_destroy(surface);
        return false;
    }
    // fixed metadata: the same pages make the same bytes
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE,
                                   "Brimvale dinosaur coloring pages");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Brimvale");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "2024-01-01T00:00:00");
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < art::SpeciesCount; ++i) {
        drawOnSheet(cr, i, ptPerMm);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes out what is still pending, so the status is read afterwards to catch late
    // write errors too, and before the surface is destroyed.
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        Log::info("pages: cannot write " + path + ": " + cairo_status_to_string(status));
        return false;
    }
    return true;
}

bool PagePrinter::writePrintPng(int index, const std::string& path) {
    double pxPerMm = 300.0 / MmPerInch;
    // 297 mm at 300 dpi is 3507.9 px and 210 mm is 2480.3 px, rounded to whole pixels.
    int w = 3508, h = 2480;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    // A new image surface starts out black, and the page paints only its own area, so the margins
    // need white here.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    drawOnSheet(cr, index, pxPerMm);
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        Log::info("pages: cannot write " + path + ": " + cairo_status_to_string(status));
        return false;
    }
    return true;
}

bool PagePrinter::writeTarget(int index, const std::string& path) {
    const cv::Mat page = PageRenderer::render(index, PageStyle::LineArt, int(art::PageWidth));
    Image rgb(page.cols, page.rows, 3);
    // The view already has the size and type cvtColor needs, so it writes straight into rgb's
    // pixels and does not allocate a buffer of its own.
    cv::Mat rgbView(page.rows, page.cols, CV_8UC3, rgb.pixels.data()); // converted in place
    cv::cvtColor(page, rgbView, cv::COLOR_BGR2RGB);
    const bool ok = savePngFile(path, rgb); // logs why it failed
    if (!ok)
        Log::info("pages: cannot write " + path);
    return ok;
}

} // namespace bv::pages
