// The `orvel` Python module: the core's operations on NumPy arrays.
//
// Arrays are indexed [row, column] with row 0 at the top, as NumPy users expect; the core keeps
// row 0 at the bottom. Images come back as views of the core's own buffer with a negative row
// stride, so no pixel is copied on the way out; on the way in an array is copied once into
// the core's padded row layout (which a NumPy array never has). Planes are bool arrays.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/messages.h"
#include "core/base/progress.h"
#include "core/base/prompter.h"
#include "core/image/image_record.h"
#include "core/io/calibration_file.h"
#include "core/io/image_file.h"
#include "core/measure/fill_holes.h"
#include "core/measure/full_count_command.h"
#include "core/pipeline/pipeline.h"
#include "core/pipeline/step_options.h"
#include "core/worksheet/worksheet.h"

namespace py = pybind11;
using namespace orvel;

namespace {

// Raised for every failed operation, carrying the program's message text.
PyObject* gError = nullptr;

// Needs the interpreter lock, since it sets a Python error before throwing. Callers therefore
// reach it only after their lock-free block has closed. It reads gError, which the module's
// start-up code fills in.
[[noreturn]] void Raise(const std::string& text) {
    PyErr_SetString(gError, text.c_str());
    throw py::error_already_set();
}

// The route from a failed Status to orvel.Error. With the context "threshold" the message reads
// "threshold: " and then the status text; without one it is the text alone.
void Check(const Status& s, const std::string& context = {}) {
    if (s.ok()) return;
    std::string text = StatusText(s);
    // Line breaks become spaces, so the exception message stays on one line.
    for (char& c : text)
        if (c == '\n') c = ' ';
    Raise(context.empty() ? text : context + ": " + text);
}

// An empty text means the parser accepted its input. Anything else becomes a ValueError, which
// keeps bad arguments apart from operations that failed (orvel.Error).
void CheckUsage(const std::string& error) {
    if (!error.empty()) throw py::value_error(error);
}

using Grey = py::array_t<uint8_t, py::array::forcecast>;
using Mask = py::array_t<bool, py::array::forcecast>;

// Builds the core's 8-bit image from an array. forcecast means an array of another dtype has
// already been converted to uint8 when it arrives here. The result shares no memory with the
// array, so callers may change it or use it without the interpreter lock.
Dib ImageFromArray(const Grey& array) {
    if (array.ndim() != 2)
        throw py::value_error("an image is a 2-D array of uint8 (rows, columns)");
    const auto h = static_cast<int>(array.shape(0)), w = static_cast<int>(array.shape(1));
    Dib d = DibCreate(w, h, 8);
    if (d.null()) throw py::value_error("the image size is outside what the program takes");
    const auto r = array.unchecked<2>();
    for (int y = 0; y < h; ++y) {
        // Turns the picture over: with h = 3, array row 0 goes to core row 2 and array row 2 to
        // core row 0.
        uint8_t* row = d.row(h - 1 - y);
        // Only rows whose pixels lie side by side can be copied as a block. A slice such as img[:,
        // ::2] has a column stride of 2 and takes the pixel loop.
        if (array.strides(1) == 1)
            std::memcpy(row, &r(y, 0), static_cast<size_t>(w));
        else
            for (int x = 0; x < w; ++x) row[x] = r(y, x);
    }
    return d;
}

// A width of 0 means that any shape will do; Measure passes the image's size so that plane and
// image match pixel for pixel.
Dib PlaneFromArray(const Mask& array, int width = 0, int height = 0) {
    if (array.ndim() != 2) throw py::value_error("a plane is a 2-D array of bool (rows, columns)");
    const auto h = static_cast<int>(array.shape(0)), w = static_cast<int>(array.shape(1));
    if (width && (w != width || h != height))
        throw py::value_error("the plane's shape differs from the image's");
    Dib d = DibCreate(w, h, 1);
    if (d.null()) throw py::value_error("the plane size is outside what the program takes");
    // The loop below writes only the true pixels, so every other pixel keeps the value it has
    // after this call.
    MaskPrepare(d);
    const auto r = array.unchecked<2>();
    PlaneView p = d.plane();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (r(y, x)) p.set(x, h - 1 - y, true);
    return d;
}

// A view of the image's own rows: the array keeps the buffer alive.
py::array ArrayOfImage(Dib image) {
    // Tested before the buffer is shared, because the view below describes one byte per pixel.
    if (image.bitCount() != 8) throw py::value_error("only 8-bit images convert to arrays");
    // The image moves to the heap so that it can outlive this call. The capsule takes over
    // ownership and deletes it when the last array using it is gone; d stays valid because release
    // gives up ownership without freeing.
    auto owner = std::make_unique<Dib>(std::move(image));
    Dib* d = owner.get();
    py::capsule keep(owner.release(), [](void* p) { delete static_cast<Dib*>(p); });
    const auto stride = static_cast<py::ssize_t>(d->stride());
    // The view starts at the core's last row, the top of the picture, and steps backwards. With 3
    // rows and a stride of 8, array rows 0, 1 and 2 begin at byte offsets 16, 8 and 0. Passing
    // keep as the base also matters: without a base pybind11 would copy the pixels.
    return py::array(py::dtype::of<uint8_t>(), {d->height(), d->width()}, {-stride, py::ssize_t{1}},
                     d->row(d->height() - 1), keep);
}

// Unlike an image, a plane must be copied out: it packs one bit per pixel, while a NumPy bool
// takes a whole byte. The row flip is the same as on the way in.
py::array ArrayOfPlane(const Dib& plane) {
    py::array_t<bool> out({plane.height(), plane.width()});
    auto w = out.mutable_unchecked<2>();
    const ConstPlaneView p = plane.plane();
    const int h = plane.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < plane.width(); ++x) w(y, x) = p.get(x, h - 1 - y);
    return out;
}

// A table of named float64 columns: a pandas DataFrame when pandas is there, else a dict.
py::object Table(const std::vector<std::string>& names,
                 const std::vector<std::vector<std::optional<double>>>& rows, bool withIds) {
    // A dict keeps the order of insertion, so object-id comes first and the value columns follow
    // in the order of names.
    py::dict columns;
    const size_t n = rows.size();
    if (withIds) {
        py::array_t<int64_t> ids(static_cast<py::ssize_t>(n));
        auto w = ids.mutable_unchecked<1>();
        // Ids count from 1: the object in row 0 gets id 1.
        for (size_t i = 0; i < n; ++i) w(static_cast<py::ssize_t>(i)) = static_cast<int64_t>(i + 1);
        columns["object-id"] = ids;
    }
    // Each row must hold at least as many values as there are names. A missing value becomes NaN,
    // as a float64 column has no other way to mark a gap.
    for (size_t c = 0; c < names.size(); ++c) {
        py::array_t<double> col(static_cast<py::ssize_t>(n));
        auto w = col.mutable_unchecked<1>();
        for (size_t i = 0; i < n; ++i)
            w(static_cast<py::ssize_t>(i)) = rows[i][c].value_or(std::nan(""));
        columns[py::str(names[c])] = col;
    }
    try {
        return py::module_::import("pandas").attr("DataFrame")(columns);
    } catch (const py::error_already_set& e) {
        // Only a failed import falls back to the plain dict. Any other error, such as one raised
        // while the DataFrame is built, goes on to the caller.
        if (!e.matches(PyExc_ImportError)) throw;
        return std::move(columns);
    }
}

// Pairs are first written out as text, so both forms pass through the same parser and obey the
// same limits. [(0, 50), (200, 255)] becomes "0-50,200-255".
RangeList RangesOf(const py::object& ranges) {
    RangeList out;
    if (py::isinstance<py::str>(ranges)) {
        CheckUsage(ParseThresholdRanges(ranges.cast<std::string>(), &out));
        return out;
    }
    std::string text;
    for (const py::handle item : ranges) {
        const auto pair = item.cast<std::pair<long, long>>();
        if (!text.empty()) text += ',';
        text += std::to_string(pair.first) + "-" + std::to_string(pair.second);
    }
    CheckUsage(ParseThresholdRanges(text, &out));
    return out;
}

// Takes three forms: None gives the default calibration, a string names a calibration file, and
// anything else must convert to a dict of options.
Calibration CalibrationOf(const py::object& cal) {
    Calibration c = DefaultCalibration();
    if (cal.is_none()) return c;
    if (py::isinstance<py::str>(cal)) {
        const std::string path = cal.cast<std::string>();
        Check(ReadCalibrationFile(path, &c), path);
        return c;
    }
    const py::dict d = cal.cast<py::dict>();
    CalibrationOptions options;
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!d.contains(key)) return std::nullopt;
        return d[key].cast<std::string>();
    };
    // Unknown keys are refused before any value is read, so a misspelt "lenght_unit" raises an
    // error instead of being silently ignored.
    static const std::set<std::string> kKeys = {"points", "length_unit", "area_unit", "intensity",
                                                "intensity_unit"};
    for (const auto& key : d)
        if (!kKeys.count(key.first.cast<std::string>()))
            throw py::value_error("unknown calibration key '" + key.first.cast<std::string>() +
                                  "'");
    if (d.contains("points"))
        for (const py::handle p : d["points"]) {
            if (py::isinstance<py::str>(p)) {
                options.points.push_back(p.cast<std::string>());
                continue;
            }
            // ((x, y), (u, v))
            const auto [xy, uv] =
                p.cast<std::pair<std::pair<long, long>, std::pair<double, double>>>();
            // Puts the point into the text form the option parser reads: ((0, 10), (1.5, 2.0))
            // becomes "0,10=1.5,2.0". repr gives digits that read back to the same double, where
            // std::to_string would stop at six decimals.
            options.points.push_back(std::to_string(xy.first) + "," + std::to_string(xy.second) +
                                     "=" + py::repr(py::float_(uv.first)).cast<std::string>() +
                                     "," + py::repr(py::float_(uv.second)).cast<std::string>());
        }
    if (d.contains("intensity"))
        for (const py::handle p : d["intensity"]) {
            if (py::isinstance<py::str>(p)) {
                options.intensity.push_back(p.cast<std::string>());
                continue;
            }
            const auto [g, v] = p.cast<std::pair<double, double>>();
            // The pair (128, 0.5) becomes "128.0=0.5", again through repr to keep the full
            // precision.
            options.intensity.push_back(py::repr(py::float_(g)).cast<std::string>() + "=" +
                                        py::repr(py::float_(v)).cast<std::string>());
        }
    options.lengthUnit = text("length_unit");
    options.areaUnit = text("area_unit");
    options.intensityUnit = text("intensity_unit");
    Status refused;
    // Two kinds of failure come back: a returned text raises ValueError, while a refused status
    // raises orvel.Error on the next line.
    CheckUsage(MakeCalibration(options, &c, &refused));
    Check(refused, "calibration");
    return c;
}

py::array ReadImageArray(const std::string& path) {
    Dib image;
    Status s;
    {
        // Other Python threads can run during the file read, so nothing in this block may touch a
        // Python object. The status is kept and checked after the lock is back, because raising
        // needs it.
        py::gil_scoped_release free;
        s = ReadImage(path, image);
    }
    Check(s);
    // Tested here as well as in ArrayOfImage so that the caller gets orvel.Error with the file's
    // path, not a bare ValueError.
    if (image.bitCount() != 8) Raise(path + ": only 8-bit images convert to arrays");
    return ArrayOfImage(std::move(image));
}

void WriteImageArray(const std::string& path, const Grey& img) {
    // The array must be copied before the lock is released; the write then works on the core's own
    // image.
    Dib image = ImageFromArray(img);
    Status s;
    {
        py::gil_scoped_release free;
        s = WriteImage(path, image);
    }
    Check(s);
}

py::array Threshold(const Grey& img, const py::object& ranges) {
    // The ranges are parsed first, so a bad one fails before the image is copied.
    const RangeList list = RangesOf(ranges);
    Dib image = ImageFromArray(img);
    Dib plane = DibCreate(image.width(), image.height(), 1);
    MaskPrepare(plane);
    Status s;
    {
        py::gil_scoped_release free;
        NullProgress progress;
        s = FillThresholdPlane(image, LevelSetFromRanges(list), plane, progress);
    }
    Check(s, "threshold");
    return ArrayOfPlane(plane);
}

py::array FillHolesArray(const Mask& mask) {
    Dib plane = PlaneFromArray(mask);
    Status s;
    {
        py::gil_scoped_release free;
        NullProgress progress;
        // Fills the holes in place, in the private copy; the caller's mask stays as it was.
        s = FillPlaneHoles(plane.plane(), progress);
    }
    Check(s, "fill_holes");
    return ArrayOfPlane(plane);
}

py::array BinFilter(const Mask& mask, const std::string& kind, int iterations, int edgeSpeed) {
    BinaryFilterSettings settings;
    const auto k = BinaryFilterKindByName(kind);
    if (!k) throw py::value_error("unknown filter kind '" + kind + "'");
    settings.kind = *k;
    // Both numbers are passed on as given; if FilterPlane refuses them, the error is orvel.Error,
    // while an unknown kind is a ValueError.
    settings.iterations = iterations;
    settings.edgeSpeed = edgeSpeed;
    Dib plane = PlaneFromArray(mask), result;
    Status s;
    {
        py::gil_scoped_release free;
        NullProgress progress;
        s = FilterPlane(plane, result, settings, progress);
    }
    Check(s, "binfilter");
    return ArrayOfPlane(result);
}

// Brings an argument into the text form of the option parser. None stays "not given", which leaves
// the choice of a default to MakeGrayFilter; 3 becomes "3" and [1, 2, 1] becomes "1,2,1". The
// length of a sequence is not tested here.
std::optional<std::string> OptionText(const py::object& v) {
    if (v.is_none()) return std::nullopt;
    if (py::isinstance<py::str>(v)) return v.cast<std::string>();
    if (py::isinstance<py::int_>(v)) return std::to_string(v.cast<long>());
    // A kernel as a sequence of nine numbers.
    std::string text;
    for (const py::handle w : v) {
        if (!text.empty()) text += ',';
        text += std::to_string(w.cast<long>());
    }
    return text;
}

py::array Filter(const Grey& img, const std::string& kind, const py::object& iterations,
                 const py::object& rank, const py::object& divisor, const py::object& offset,
                 const py::object& kernel) {
    GrayFilter f;
    Status refused;
    // The braces fill the options by position, so their order must match the order of the struct's
    // members.
    CheckUsage(MakeGrayFilter(kind,
                              {OptionText(iterations), OptionText(rank), OptionText(divisor),
                               OptionText(offset), OptionText(kernel)},
                              &f, &refused));
    Check(refused, "filter");
    Dib image = ImageFromArray(img);
    Status s;
    {
        py::gil_scoped_release free;
        NullProgress progress;
        s = ApplyGrayFilter(image, f, progress);
    }
    Check(s, "filter");
    return ArrayOfImage(std::move(image));
}

py::object Measure(const Grey& img, const Mask& plane, const std::string& features,
                   const py::object& calibration) {
    MeasureSet set;
    CheckUsage(SelectMeasureFeatures(features, &set));
    ImageRecord record = CreateImageRecord("array");
    Dib image = ImageFromArray(img);
    // Must come before SetImage, which takes the image by move: the plane's shape is checked
    // against the image's width and height.
    record.planes[0].bitmap = PlaneFromArray(plane, image.width(), image.height());
    record.SetImage(std::move(image));
    record.calibration = CalibrationOf(calibration);
    // The measure step of a pipeline is exactly this run.
    Pipeline pipeline;
    PipelineStep step;
    step.name = "measure";
    step.action = MeasureStep{set, 0, 1};
    pipeline.steps.push_back(step);
    // Index of the step just added, the only one in this pipeline.
    pipeline.measureStep = 0;
    PipelineResult result;
    Status s;
    {
        py::gil_scoped_release free;
        NullProgress progress;
        s = RunPipeline(pipeline, record, &result, progress);
    }
    Check(s, "measure");
    return Table(result.columns, result.rows, true);
}

py::dict RunPipelineOn(const std::string& path, const Grey& img) {
    Pipeline pipeline;
    ImageRecord record = CreateImageRecord("array");
    Status s;
    PipelineResult result;
    PipelineFailure failure;
    {
        py::gil_scoped_release free;
        s = ReadPipelineFile(path, &pipeline);
    }
    Check(s);
    // Reads a NumPy array, so it sits between the two lock-free blocks, and it runs only once the
    // pipeline file has been accepted.
    record.SetImage(ImageFromArray(img));
    {
        py::gil_scoped_release free;
        NullProgress progress;
        s = RunPipeline(pipeline, record, &result, progress, &failure);
    }
    if (!s)
        Check(s, path + ": step " + std::to_string(failure.step) + " (line " +
                     std::to_string(failure.line) + ", " + failure.name + ")");
    py::dict out;
    py::list planes;
    // The list keeps one entry per user overlay, with None for an empty one, so an index in Python
    // is the plane's index in the record.
    for (int i = 0; i < kUserOverlayCount; ++i) {
        const Dib& p = record.planes[static_cast<size_t>(i)].bitmap;
        planes.append(p.null() ? py::object(py::none()) : py::object(ArrayOfPlane(p)));
    }
    // Gives the record's buffer away to the array, so record.image must not be used after this.
    // The steps may have changed it; a result that is not 8-bit raises ValueError here.
    out["image"] = ArrayOfImage(std::move(record.image));
    out["planes"] = planes;
    // measured tells a pipeline without a measurement (None) from one that found no objects (a
    // table with no rows).
    out["table"] =
        result.measured ? Table(result.columns, result.rows, true) : py::object(py::none());
    return out;
}

}  // namespace

PYBIND11_MODULE(orvel, m) {
    m.doc() =
        "Orvel's image operations on NumPy arrays. Images are 2-D uint8 arrays, planes 2-D "
        "bool arrays, both indexed [row, column] with row 0 at the top. Measured coordinates "
        "count y from the bottom row, as everywhere in Orvel.";
    // Created before the functions are registered, since Raise depends on it. gError keeps its own
    // reference for the life of the process, and the module attribute adds another. As a subclass
    // of RuntimeError it is also caught by "except RuntimeError".
    gError = PyErr_NewException("orvel.Error", PyExc_RuntimeError, nullptr);
    m.attr("Error") = py::handle(gError);
    m.attr("__version__") = ORVEL_VERSION;

    m.def("read_image", &ReadImageArray, py::arg("path"),
          "Reads an 8-bit image file (BMP, RLE, TIFF) into a uint8 array.");
    m.def("write_image", &WriteImageArray, py::arg("path"), py::arg("img"),
          "Writes a uint8 array as a grey image, in the format of the name's extension.");
    m.def("threshold", &Threshold, py::arg("img"), py::arg("ranges"),
          "The plane of pixels whose value lies in one of the inclusive ranges: a list of "
          "(lo, hi) pairs or the text 'LO-HI[,LO-HI...]'.");
    m.def("fill_holes", &FillHolesArray, py::arg("plane"),
          "Sets every background region of the plane that touches no image edge.");
    m.def("binfilter", &BinFilter, py::arg("plane"), py::arg("kind"), py::arg("iterations") = 1,
          py::arg("edge_speed") = 3,
          "A cellular-logic filter by its orvel-cli name (erode, dilate, boundary, ...).");
    // The None defaults let OptionText tell an option left out from one that was given.
    m.def("filter", &Filter, py::arg("img"), py::arg("kind"), py::arg("iterations") = py::none(),
          py::arg("rank") = py::none(), py::arg("divisor") = py::none(),
          py::arg("offset") = py::none(), py::arg("kernel") = py::none(),
          "A grey filter by its orvel-cli name (median, averaging, sobel-magnitude, custom ...).");
    m.def("measure", &Measure, py::arg("img"), py::arg("plane"), py::arg("features") = "all",
          py::arg("calibration") = py::none(),
          "Measures the plane's 8-connected objects: a table with object-id and one float64 "
          "column per value (a pandas DataFrame when pandas is installed, else a dict of "
          "arrays). calibration: a .cal file name, or a dict with 'points' (three "
          "((x, y), (u, v))), 'length_unit', 'area_unit', 'intensity' ((g, v) pairs) and "
          "'intensity_unit'.");
    m.def("run_pipeline", &RunPipelineOn, py::arg("path"), py::arg("img"),
          "Runs a pipeline file on the image: a dict with 'image', 'planes' (four bool arrays "
          "or None) and 'table' (the measure step's table, or None).");
}
