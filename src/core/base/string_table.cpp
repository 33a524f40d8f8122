#include "base/string_table.h"

#include <algorithm>
#include <iterator>

namespace orvel {
namespace {

// Sorted by id (looked up by binary search). Comment lines name the subsystem that raises
// the strings below them; several subsystems share the common texts.
// clang-format off
constexpr StringEntry kStrings[] = {
    // menu help on the status line, keyed by command id
    {3005, "Examine and modify pseudocolor lookup tables."},
    {6013, "Create an overlay from an image via intensity thresholding."},
    {9009, "Annotate an image by drawing into its overlay planes."},
    {15003, "Apply Boolean operations to overlay planes."},
    {15004, "Apply cellular logic filters to overlay planes."},
    {15005, "Toggle the display state of overlay planes."},
    {15007, "Clear overlay number 1"},
    {15008, "Clear overlay number 2"},
    {15009, "Clear overlay number 3"},
    {15010, "Clear overlay number 4"},
    {15011, "Clear all of the overlays"},
    // shell: start-up and frame window
    {16045, "A mouse is required to run this program."},
    {16046, "386 Protected/Windows Enhanced Mode is required to run this program."},
    {16047, "Orvel is designed to run on a display capable of rendering 256 or more colors.  \n\nIt will run on your system, but some options and features may be unavailable."},
    // messages: classes and common texts
    {16050, "Note: %s"},
    {16070, "Missing Error Text Error:\nID %u"},
    {16090, "Warning: %s"},
    {16100, "Internal Error: %s"},
    {16110, "Fatal Error: %s"},
    {16120, "Software Performance Report Error:\n%s"},
    // measure: spatial calibration
    {16150, "An error was encountered while writing to the file '%s'.  Please check your disk and try again."},
    // image windows
    {16180, "The image '%s' has changed or has never been saved.  Do you wish to save it?"},
    // shell: start-up and frame window
    {16190, "'%s' is neither a valid path nor the name of an image file.  Please check the spelling and try again."},
    // messages: classes and common texts
    {16210, "Can't display dialog box:\n%s"},
    {16250, "There is insufficient memory or resources for this operation.  Please close one or more applications and try again (%s)."},
    // overlays: lookup tables
    {16251, "There is insufficient memory or resources for this operation.  Please close one or more applications and try again."},
    // messages: classes and common texts
    {16270, "Can't lock memory"},
    {16280, "Can't unlock memory"},
    {16290, "There is insufficient memory for this operation.  Please close one or more applications and try again."},
    {16300, "Can't free memory"},
    // overlays: planes
    {16370, "There is insufficient memory or resources for this operation.  Please close one or more applications and try again."},
    // messages: classes and common texts
    {16390, "This operation requires an image.\nSelect 'Open...' from the 'File' menu to open an image."},
    // overlays: overlay files and merging
    {16395, "Required palette not found"},
    // messages: common texts
    {16410, "Image Error: %s"},
    {16420, "An error has occurred accessing pixels in an image"},
    // process: grey filters
    {16466, "Filter dimension range error"},
    // overlays: planes
    {16467, "Overlay plane doesn't exist"},
    {16468, "Can't display any more overlay planes"},
    // process: contrast enhancement
    {16530, "Every bin of histogram contains 0"},
    // process: histogram
    {16540, "Can't display histogram"},
    // process: contrast enhancement
    {16550, "You must type an integer between 0 and 255."},
    // shell: start-up and frame window
    {16700, "Unable to initialize application."},
    {16710, "An instance of Orvel is already running.  Only one instance is permitted at a time."},
    // messages: classes and common texts
    {16735, "Operation canceled at your request."},
    // shell: start-up and frame window
    {16740, "Wrong Device Driver Version"},
    {16750, "Display Device Driver Not Raster"},
    // tool bar and toolbox
    {17011, "Unable to create the tool bar"},
    {17012, "Unable to create the toolbox"},
    // measure: automatic measurement
    {18002, "Current image is not 8 bits/pixel"},
    // measure: manual measurement
    {18004, "Unable to allocate obj space"},
    // messages: common texts
    {18005, "Unable to allocate memory"},
    {18007, "Unable to create progress dialog"},
    // measure: automatic measurement
    {18009, "Count Algorithm Failure"},
    {18012, "Object measurement completed."},
    // measure: flood object measurement
    {18014, "Threshold (%d,%d): %ld"},
    // measure: object features
    {18016, "Calculation off of image boundaries"},
    // measure: fast count and hole filling
    {18021, "Unable to GlobalLock lpbi"},
    {18023, "Fast Count Results:\n\n  Total number of objects: %u"},
    // measure: spatial calibration
    {18024, "Calibration cancelled"},
    {18025, "Click on calibration point %d at (%5.2lf,%5.2lf) Current Uncalibrated Location: %d,%d"},
    {18026, "Hardware distance is too close to zero: previous calibration restored"},
    // measure: intensity calibration
    {18028, "Calibration error"},
    // measure: spatial calibration
    {18029, "Click on calibration point %d.  Current Uncalibrated Location: %d,%d"},
    // measure: classification
    {18031, "Need at least 2 classes to proceed"},
    {18032, "Need at least 1 feature to proceed"},
    // messages: common texts
    {18039, "DIB has been corrupted"},
    // process: grey filters
    {18048, "Error getting row of pixels"},
    // process: clearfield correction
    {18049, "A pixel in the clearfield image has an intensity of zero.  Please use a clearfield in which all intensities are greater than one, or use the histogram stretch to remap the image's intensities."},
    {18050, "Insufficient intensity dynamic range."},
    // overlays: binary math
    {18052, "Unable to access overlay header."},
    // messages: common texts
    {18054, "Unable to allocate overlay."},
    // overlays: binary math
    {18060, "One of more source overlays chosen for this operation does not exist."},
    {18061, "Src2 overlay does not exist."},
    // messages: common texts
    {18064, "Bad DIB handle"},
    // image windows
    {18069, "Rebuilding DIB"},
    // overlays: thresholding
    {18070, "Overlays internals failure."},
    // data worksheet link
    {18076, "Can't open data worksheet"},
    {18077, "%u empty rows in col. %u, %u rows needed"},
    {18078, "Unable to create the data plot window"},
    // process: grey filters
    {18101, "Please enter a valid Rank."},
    {18102, "Please enter a valid iteration count."},
    {18104, "Gray filter internal error"},
    {18105, "%s filter completed."},
    {18106, "Only 3x3 filter of this type available"},
    {18107, "Iteration Number %d"},
    {18108, "Applying %s filter"},
    // image windows
    {18112, "Building image..."},
    {18113, "Image build canceled."},
    {18114, "Image build failed."},
    // measure: spatial calibration
    {18116, "All image windows inactive."},
    // status bar
    {18131, "Statusline error"},
    // overlays: overlay files and merging
    {18132, "Failure while building palette"},
    // process: colour to mono and remapping
    {18134, "Operation requires 8 or 24 bit color image."},
    // preferences and sessions
    {18139, "Dialog failure"},
    {18140, "Preferences Dialog"},
    {18141, "Session failure"},
    // overlays: thresholding
    {18145, "Threshold error"},
    // messages: classes and common texts
    {18149, "Invalid string"},
    // measure: object features
    {18152, "Stack error"},
    // overlays: annotation
    {18153, "Zero length arrow"},
    {18154, "No overlay draw mode set."},
    // process: contrast enhancement
    {18156, "The Old Start Value must be less than Old End Value.\n\nType in valid numbers or adjust the values with the mouse."},
    // measure: spatial calibration
    {18157, "Click on calibration point %d at (%5.2lf,%5.2lf) Current Uncalibrated Location: %d,%d"},
    // measure: automatic measurement
    {18159, "%u objects were counted in the bottom %u image lines, and their data will be in the worksheet. (Border effects may inflate the count. See 'Help' for a discussion.)\n\nThe %s limit of %u objects could be exceeded in the next line, so the count will halt."},
    {18160, "Please select at least one measurement."},
    // process: grey filters
    {18161, "Please enter a valid divisor."},
    {18162, "Please enter a valid offset."},
    // measure: automatic measurement
    {18166, "Orvel"},
    // measure: flood object measurement
    {18168, "Point may not be on the image's edge"},
    // messages: classes and common texts
    {19001, "Handle is NULL"},
    // image windows
    {19002, "Dib handle is NULL"},
    // measure: flood object measurement
    {19005, "Dib has invalid header"},
    // overlays: thresholding
    {19008, "Operation requres an 8 bit per pixel image"},
    // process: colour to mono and remapping
    {19009, "Converting image to monochrome..."},
    // measure: intensity calibration
    {19010, "Operation requires an 8 bit per pixel monochrome image"},
    // process: histogram
    {19011, "You have specified an invalid data worksheet column. Please try again."},
    // overlays: thresholding
    {19012, "There is insufficient memory or resources for this operation.  Please close one or more applications and try again."},
    {19013, "There is insufficient memory or resources for this operation.  Please close one or more applications and try again."},
    {19016, "Unable to get handle to dialog control"},
    {19019, "Unable to change the current overlay"},
    {19020, "Some overlay information may be lost."},
    {19021, "While the Threshold dialog is up, only the currently selected overlay will be displayed, and it will display only thresholding information."},
    // capture: frame grabber
    {19024, "The ORVEL configuration file, orvel.ini, reports that no frame grabber has been installed.  If that is not correct, please run the Frame Grabber Setup, which is available under the File menu."},
    // measure: classification
    {19025, "You have entered a data worksheet column number which is invalid, or the second number of the range is less than the first number."},
    {19026, "The feature value in row %d, column %d of the data worksheet is invalid."},
    // overlays: thresholding
    {19027, "There is insufficient memory or resources for this operation.  Please close one or more applications and try again."},
    {19028, "Unable to select font"},
    {19029, "The lower threshold must be less than or equal to the upper threshold.\n\nPlease type in valid numbers or adjust the values with the mouse."},
    // messages: common texts
    {19030, "The overlay you have selected to be the Source Overlay does not exist.\n\nPlease change the Source Overlay to one that does exist, or select 'Threshold' under 'Overlays' and create an overlay."},
    // measure: automatic measurement
    {19032, "To continue the count, select 'Crop Image' under 'Edit'. (See 'Help' for a discussion of how to minimize border effects when cropping an image.)"},
    // measure: fast count and hole filling
    {19034, "%u objects were counted in the bottom %u image lines. (Border effects may inflate the count. See 'Help' for a discussion.)\n\nThe Fast Count limit of %u objects could be exceeded in the next line, so the count will halt."},
    // shell: start-up and frame window
    {20010, "Orvel"},
    {20011, "Untitled"},
    {20012, "orvel.hlp"},
    // data worksheet link
    {20045, "You have entered a data worksheet column number which is invalid"},
    // overlays: thresholding
    {20048, "You have entered an invalid intensity value.  Please enter a value between 0 and 255."},
    // library version check and about box
    {20049, "You have an invalid version of the file '%s.'\n\nVersion %u.xx is required.\n\nYour version is:  %s"},
    {20050, "You have an invalid version of the file '%s.'\n\nVersion %u.%-2.2u or later is required.\n\nYour version is: %s"},
    // shell: start-up and frame window
    {20380, "*.TIF;*.DIB;*.OV?;*.BMP;*.RLE"},
    // overlays: binary filters
    {21001, "Number of binary filter iterations must be in the range 1 to 100."},
    {21002, "Edge speed of a binary filter must be in the range 1 to 5."},
    // overlays: annotation
    {21004, "Grid spacing must be larger than 2 pixels"},
    // measure: spatial calibration
    {22501, "The data file '%s' could not be created.  Please check that there is sufficient space on the disk."},
    {22502, "The calibration file for this image,  '%s',  is either invalid or has been corrupted.  Default calibration data will be used."},
    {22503, "The calibration file for this image,  '%s',  is either an invalid version, has been corrupted, or a disk error was encountered while reading it.  Default calibration data will be used."},
    // messages: classes and common texts
    {22504, "Unable to lock the image structure."},
    // process: image math
    {22512, "In order to perform image math, you must have at least one 8-bit monochrome image opened."},
    {22513, "The maximum image size for this operation has been exceeded."},
    {22514, "Performing this operation will modify the destination image.  Do you wish to proceed?"},
    {22515, "Adding Images..."},
    {22516, "Averaging Images..."},
    {22517, "Subtracting Images..."},
    {22518, "Image Math"},
    // measure: flood object measurement
    {22520, "An 8 bit-per-pixel monochrome image is required for this operation."},
    // overlays: thresholding
    {22521, "Creating threshold overlay..."},
    {22522, "You have asked to use overlay number %d for a threshold overlay, yet that overlay is already being used for something else.\n\nDo you want to overwrite that overlay with the threshold overlay?"},
    // overlays: annotation
    {22525, "Unable to create the annotation toolbox."},
    // messages: classes and common texts
    {22526, "There is insufficient memory or resources for this operation.  Please close one or more applications and try again."},
    // overlays: annotation
    {22527, "Unknown switch case encountered."},
    // modes and mouse tasks
    {22528, "You may only change mode when at least one image window is present."},
    // overlays: annotation
    {22529, "Annotation Tools"},
    // overlays: binary filters
    {22530, "Binary Filter"},
    {22531, "Applying binary filter..."},
    // overlays: binary math
    {22532, "Binary Math"},
    {22533, "Applying 'NOT' logic..."},
    {22534, "Applying 'OR' logic..."},
    {22535, "Applying 'XOR' logic..."},
    {22536, "Applying 'AND' logic..."},
    {22537, "Copying..."},
    // measure: fast count and hole filling
    {22538, "Automatic Measurement - Fast Count"},
    // shell: start-up and frame window
    {22539, "This option is only available when an image window is open."},
    // overlays: lookup tables
    {22540, "No radio buttons are selected - at least one must be selected."},
    // overlays: display and colours
    {22546, "Black"},
    {22547, "White"},
    {22548, "Red"},
    {22549, "Green"},
    {22550, "Yellow"},
    {22551, "Blue"},
    {22552, "Pink"},
    {22553, "Cyan"},
    {22554, "Gray"},
    {22555, "Dark Red"},
    {22556, "Dark Green"},
    {22557, "Dark Blue"},
    {22558, "Dark Yellow"},
    {22559, "Dark Pink"},
    {22560, "Dark Cyan"},
    {22561, "Dark Gray"},
    {22569, "Invalid parameters were sent to a owner draw function."},
    {22570, "Color not found in list of available colors.  Probable cause: Overlay color changed to RGB value not found in standard list of colors."},
    // measure: catalogue and worksheet columns
    {22572, "Tally/\nObject #"},
    {22573, "X,Y"},
    {22574, "Slope"},
    {22575, "Angle"},
    {22576, "Dist"},
    {22577, "Inten"},
    {22578, "Line\nInten"},
    {22579, "Perim"},
    {22580, "Area"},
    {22581, "Feret\nDiam"},
    {22582, "Shape\nFactor"},
    {22583, "Compact"},
    {22584, "Avg\nInten"},
    {22585, "# Pixels"},
    {22586, "CM Bin"},
    {22587, "CM Gray"},
    {22588, "Maj Ax\nLen"},
    {22589, "Maj Ax\nSlope"},
    {22590, "Maj Ax\nEndpts"},
    {22591, "Min Ax\nLength"},
    {22592, "Min Ax\nSlope"},
    {22593, "Min Ax\nEndpts"},
    {22594, "Obj\nID"},
    {22595, "Obj\nCount"},
    // image windows
    {22620, "&Optimize Window Size"},
    // measure: intensity calibration
    {22622, "Calibration"},
    // measure: spatial calibration
    {22623, "Calibration Mode Dialog"},
    {22625, "Calibration mode entered when already in calibration mode."},
    // measure: intensity calibration
    {22627, "You have now collected the maximum number of intensity calibration points (%d).  Select 'OK' to transfer the data to column %d in the worksheet, or 'Cancel' to discard the points."},
    {22628, "The pixel intensity values for the %d calibration points you have selected have been transferred to column %d of the data worksheet."},
    // data worksheet link
    {22629, "%s"},
    // measure: intensity calibration
    {22630, "The column number you have specified for pixel intensity values is invalid."},
    {22631, "The column number you have specified for pixel intensity values (column %d) already has data in it.\n\nSelct 'OK' to add the new points to the end of the column, or 'Cancel' to specify a new column."},
    {22632, "The column number you have specified for user intensity values is invalid."},
    {22633, "You have specified the same column for pixel and user intensity values."},
    {22634, "The number of values in the pixel intensity value column is different than the number of values in the user intensity column.  Please specify new columns, or correct the data."},
    {22635, "You have entered an invalid pixel intensity.\n\nPixel intensity values must be integers between 0 and 255 (inclusive)."},
    {22636, "You have entered pixel intensity values which are the same for both calibration points."},
    {22637, "You have entered user intensity values which are the same for both calibration points."},
    {22638, "The pixel intensity value in row %d, column %d of the data worksheet is invalid.\n\nPixel intensity values must be integers between 0 and 255 (inclusive)."},
    {22639, "The user intensity value in row %d, column %d of the data worksheet is invalid."},
    {22640, "Invalid calibration data encountered although data already validated."},
    {22641, "At least two points are needed for a multi-point calibration.  The data worksheet columns you have specified, %d and %d, contain fewer than two data points."},
    // messages: classes and common texts
    {22642, "Unexpected index, value, or case statement test value encountered."},
    // measure: intensity calibration
    {22643, "Request made to interpolate or extrapolate with two reference points for which x coordinates are the same."},
    // overlays: lookup tables
    {22647, "You have entered an invalid frequency.  Please enter a frequency which is a positive integer."},
    {22648, "You have entered an invalid number of turns for the spiral LUT.  Please enter a value which is a positive integer."},
    {22650, "A column number that you have specified for LUT values is invalid."},
    {22651, "The LUT value in row %d, column %d of the data worksheet is invalid."},
    // measure: spatial calibration
    {22652, "A hardware or pixel value you have entered is invalid.  Hardware coordinates must be valid integers."},
    {22653, "A user x,y coordinate you have entered is invalid."},
    {22654, "One of the distances you have entered is invalid."},
    {22655, "The calculated hardware (pixel) distance is too close to zero.  Please select new points for calibration."},
    {22656, "The three points you have selected are approximately colinear, preventing accurate calibration.  Please select new points which do not lie on the same line."},
    // shell: start-up and frame window
    {22659, "The current data worksheet, '%s', has changed.  Do you wish to save it?"},
    // preferences and sessions
    {22661, "Unable to load string resources."},
    // data worksheet link
    {22664, "An attempt was made to access the data worksheet, but hWndDW is NULL (Data worksheet not opened, or was closed prematurely)"},
    // measure: catalogue and worksheet columns
    {22671, "You have entered a destination column number which is invalid.  Please enter a valid positive integer."},
    {22672, "You have entered the same destination column for two separate measurements.  Please choose a unique column number for each measurement type."},
    {22673, "Coordinate measurements (such as CM Binary) require two adjacent columns.  Endpoint measurements require four adjacent columns.\n\nYou have assigned a data column which falls into the range of one of these measurements."},
    {22674, "The percentage you entered is invalid.  Please enter a valid number between 0 and 100."},
    {22675, "The threshold you entered is invalid.  Please enter a valid number."},
    // image files
    {22676, "The image in the active window has not been modified."},
    {22677, "Are you sure you want to discard the recent changes that you've made to the image?"},
    {22678, "There is no file which corresponds to the active image.  Either the file from which it was originally loaded is no longer available, or the image was captured and never saved."},
    // overlays: planes
    {22679, "Are you sure you wish to clear all of the overlays?"},
    {22680, "Are you sure you wish to discard any changes made to the overlay?"},
    // measure: intensity calibration
    {22681, "Click on calibration point %d."},
    // tool bar and toolbox
    {22682, "Tools"},
    // overlays: annotation
    {22683, "Image annotations may be only performed at a zoom level of 1X.\n\nThe zoom level will now be automatically changed to magnification one."},
    // zoom
    {22684, "You may not zoom the image while in image annotation mode.\n\nPlease select another mode before attempting to change the magnification."},
    // process: clearfield correction
    {22686, "Performing the clearfield correction will irreversibly modify the image you are correcting.  Do you wish to proceed?"},
    {22687, "The image you have chosen is not an 8-bit monochrome image.  Clearfield correction may only be done on monochrome images."},
    {22688, "The clearfield you have chosen is not an 8-bit monochrome image.  Only monochrome clearfields may be used to correct an image."},
    {22689, "The value you have entered for the number of %s divisions is invalid.  Please enter a valid integer between %d and %d (inclusive)."},
    {22695, "Clearfield Correction"},
    // process: splice
    {22699, "Click on the registration point.  Current uncalibrated location: x=%-3.3d, y=%-3.3d"},
    {22700, "Splice Point Collection Mode Dialog"},
    {22701, "Performing this operation will modify the bottom image, which has not been saved to disk.  Do you wish to proceed?"},
    {22702, "Please click on a point in the image window '%s'."},
    {22705, "At least one of the images you have chosen is a color image.  Although a splice operation can be performed, the resulting colors are unpredictable."},
    {22706, "At least one of the images you have chosen is not an 8-bit image.  Only 8-bit images may be spliced."},
    {22707, "Number of colors in source/destination DIB's does not match."},
    {22708, "Select the 'Registration Point' on the top image -- the point at which the top and bottom images will coincide."},
    {22709, "Select the 'Registration Point' on the bottom image -- the point at which the top and bottom images will coincide."},
    // image windows
    {22710, "Unable to create a window for the new image."},
    // process: splice
    {22711, "Splicing Images..."},
    {22712, "You have inadvertently closed one of the images involved in the splice operation.  Please select a new pair of images for splicing."},
    // preferences and sessions
    {22713, "'%s' is a Tarvik Data Worksheet file."},
    // measure: spatial calibration
    {22714, "N/A"},
    {22715, "???"},
    // messages: common texts
    {22716, "One or more overlays for the image '%s' have changed.  Do you wish to save this image?"},
    // modes and mouse tasks
    {22724, "Unable to access image information."},
    // measure: catalogue and worksheet columns
    {22725, "The object labeling overlay you have selected will be covered over by the source overlay.\n\nChoose 'OK' to continue anyway, or 'Cancel' to select new overlays such that the number of the source overlay is less than the number of the labeling overlay."},
    {22726, "The maj/min labeling overlay you have selected will be covered over by the source overlay.\n\nChoose 'OK' to continue anyway, or 'Cancel' to select new overlays such that the number of the source overlay is less than the number of the labeling overlay."},
    {22727, "The object labeling overlay you have selected is the same as the source overlay.\n\nChoose 'OK' to perform the operation anyway, or 'Cancel' to select new overlays such that the source overlay number is less than the labeling overlay number."},
    {22728, "The maj/min labeling overlay you have selected is the same as the source overlay.\n\nChoose 'OK' to perform the operation anyway, or 'Cancel' to select new overlays such that the source overlay number is less than the labeling overlay number."},
    // process: contrast enhancement
    {22729, "Unable to load histo stretch cursor"},
    // process: crop, duplicate and clipboard
    {22731, "You must select an area of the image before performing this operation."},
    // process: colour to mono and remapping
    {22734, "Performing this operation will irreversibly modify the image, which has not been saved to disk.  Do you wish to proceed anyway?"},
    // process: crop, duplicate and clipboard
    {22735, "The area of the image you have selected contains only a single pixel.  Click on one corner of the region you wish to specify, and drag the cursor to the opposite corner."},
    {22736, "The area of the image you have selected is very narrow.  Are you sure you wish to proceed?"},
    {22737, "Image cropping may only be performed on 8 bit-per-pixel images."},
    // image files
    {22738, "Note that since this image is not an 8 bit-per-pixel image, overlays may not be combined with the image itself.  They must be saved separately."},
    // overlays: overlay files and merging
    {22740, "Adding overlays to image..."},
    // messages: common texts
    {22741, "General error occurred."},
    // image files
    {22742, "The image cannot be restored, since it has never been saved to a file."},
    {22743, "Image%d"},
    // process: colour to mono and remapping
    {22745, "Remapping pixels..."},
    // process: clearfield correction
    {22751, "Remapping the image."},
    {22752, "Dividing the images."},
    // library version check and about box
    {22753, "A file necessary for the operation of Orvel, '%s.DRV', cannot be found.  The file must be present in the Orvel directory, in the current path, or in the Windows directory."},
    {22754, "The '.DIL' and/or '.DEL' files necessary for the operation of Orvel are missing.  Please consult your manual for the proper installation of these files."},
    // overlays: lookup tables
    {22755, "Performing this operation will irreversably modify the image, which has not been saved to disk.  Do you wish to proceed?"},
    // image files
    {22756, "Overlays   \tRed  \tGreen  \tBlue  \tYellow"},
    {22757, "Created    \t%c  \t%c  \t%c  \t%c"},
    {22758, "Displayed  \t%c  \t%c  \t%c  \t%c"},
    {22759, "Modified   \t%c  \t%c  \t%c  \t%c"},
    // measure: catalogue and worksheet columns
    {22760, "MeasurementAssignments"},
    {22762, "The list of data worksheet measurement assignments is too long."},
    {22763, "The measurement data worksheet assignment string in the .ini file is invalid.  It either has an invalid integer or does not end in a comma."},
    {22764, "The measurement data worksheet assignment string is incomplete."},
    // process: crop, duplicate and clipboard
    {22765, "Cu&t Data\tCtrl+X"},
    {22766, "&Copy Data\tCtrl+C"},
    {22767, "&Paste Data\tCtrl+V"},
    {22768, "&Delete Data\tDel"},
    {22769, "Cu&t Image\tCtrl+X"},
    {22770, "&Copy Image\tCtrl+C"},
    {22771, "&Paste Image\tCtrl+V"},
    {22772, "&Delete Image\tDel"},
    {22773, "Unable to retrieve handle to a popup menu"},
    {22774, "Cut and Copy operations may only be performed on 8 bit-per-pixel images."},
    {22775, "The clipboard is currently unavailable.  It is probably being accessed by another application."},
    {22776, "The format of the data on the clipboard is inappropriate for pasting, or there is insufficient memory to perform the paste operation."},
    // image files
    {22777, "An image window is already open for the file '%s'.  A new window name will be created for the second copy of this image.  Do you wish to proceed?"},
    // overlays: planes
    {22782, "A call to ReleaseOverlayDC() was made with no call to GetOverlayDC(). Calls to GetOverlayDC() and ReleaseOverlayDC() must be strictly paired."},
    {22783, "Two calls to GetOverlayDC() have been made without an intervening ReleaseOverlayDC() call.  Calls to GetOverlayDC() and ReleaseOverlayDC() must be strictly paired."},
    // process: clearfield correction
    {22788, "Applying pseudoclearfield..."},
    // measure: flood object measurement
    {22794, "The intensity of the point you have chosen is above the manual threshold you selected."},
    {22795, "The intensity of the point you have chosen is below the manual threshold you selected."},
    {22796, "Object Fill"},
    {22797, "Filling object..."},
    {22798, "The difference between the intensity of the point you have clicked on and the maximum possible intensity (255) is very small.  Do you wish to proceed anyway?"},
    {22799, "The difference between the intensity of the point you have clicked on and the minimum possible intensity (0) is very small.  Do you wish to proceed anyway?."},
    // measure: fast count and hole filling
    {22800, "Filling holes..."},
    {22801, "Hole Fill"},
    // measure: catalogue and worksheet columns
    {22802, "You have not selected any measurements for collection.  Is this OK?"},
    // measure: flood object measurement
    {22803, "Since you have not selected any measurements for collection, no data will be written to the data worksheet.  Do you wish to proceed with the fill anyway?"},
    // measure: manual measurement
    {22804, "Calls to functions which must be strictly paired (e.g. StartWait() EndWait()) are out of synch."},
    // zoom
    {22805, "Error in calculating source, destination parameters for BLT call.  Source may be negative."},
    // measure: catalogue and worksheet columns
    {22806, "Please note that you have not selected any measurements for collection.  Select the appropriate measurement setup dialog to select measurements."},
    {22807, "You have entered an invalid line width for the line intensity measurement.  The line width must be an odd number greater than zero."},
    // measure: manual measurement
    {22808, "During a fat line data point collection, none of the points were within the image.  At least the pixel which lies on the image should be within the image."},
    // measure: catalogue and worksheet columns
    {22809, "You have selected a line intensity measurement with a line width greater than one, and one or more area measures.  This combination can yield unexpected results.  Do you wish to proceed anyway?"},
    // messages: common texts
    {22810, "This operation is generally inappropriate for color images.\n\nDo you wish to proceed anyway?"},
    // data worksheet link
    {22811, "The disk is full, or a disk error was encountered.  Please correct the problem before continuing."},
    {22812, "Error number %s occurred while accessing the data worksheet."},
    // shell: start-up and frame window
    {22815, "Since your system is currently low on memory, Orvel's performance will be degraded.\n\nTo improve performance, make more memory available by closing other applications."},
    // data worksheet link
    {22816, "The data worksheet is now in Overwrite mode."},
    {22817, "The data worksheet is now in Insert mode."},
    // measure: intensity calibration
    {22818, "All of the uncalibrated intensities in column %d are the same.  Please correct the data before continuing."},
    // measure: object features
    {22819, "Axis measurements on the current object will be very slow (you may speed up the measurement by choosing not to collect axis information, or by changing the sampling frequency).\n\nDo you wish to continue anyway?"},
    // capture: frame grabber
    {25001, "Capturing the frame buffer..."},
    {25002, "Converting frame grabber image data to Windows bitmap..."},
    {25003, "Displaying image..."},
    {25005, "Live capture: grab frame"},
    {25006, "Live capture: replace image"},
    {25022, "No frame grabber installed"},
    {25023, "TrueVision TARGA+"},
    {25024, "Imaging Technology PC Visions Plus"},
    {25025, "Data Translation DT-2855"},
    {25072, "<None>"},
    {25073, "VIDCAPA.DLL"},
    {25074, "VIDCAPB.DLL"},
    {25075, "VIDCAPC.DLL"},
    {25200, "Unable to load frame grabber DLL: %s"},
    {25209, "An internal frame grabber-related error has occurred."},
    {40100, "Thresholding"},
    {40101, "Saving over %s would lose what this program could not keep of the file.\n\nYes saves under another name, No overwrites the file, Cancel saves nothing."},
    // data worksheet link: writes outside the sheet
    {40200, "Row %u, column %u lies outside the data worksheet, which holds %u rows and %u columns.  The value was not written."},
    {40201, "A value could not be written because it lies outside the data worksheet, which holds %u rows and %u columns."},
    // measure: intensity calibration
    {40202, "You have entered an invalid user intensity value.\n\nUser intensity values must be numbers."},
    // session restore
    {40300, "These image files of the session were not found and were not opened:\n\n%s"},
    // capture: the program's own drivers and its frame checks
    {40500, "Test pattern"},
    {40501, "Video4Linux camera"},
    {40502, "libfg_testpattern.so"},
    {40503, "libfg_v4l2.so"},
    {40504, "The frame grabber '%s' named in ORVEL.INI is not one of the program's drivers.  The setting has been reset to <None>; please run the Frame Grabber Setup, which is available under the File menu."},
    {40505, "The frame grabber driver %s has no entry point %s."},
    {40506, "The frame grabber driver %s reports an unknown colour capability (%d)."},
    {40507, "The frame grabber handed over a frame whose header does not match its data."},
    {40508, "Live capture has stopped: %d frames in a row could not be grabbed."},
    {40509, "Live capture has stopped: the frame grabber did not answer within %d seconds."},
    // pipelines: parsing and running recorded steps
    {40700, "%s"},
    {40701, "Step %s"},
    {40702, "Running the steps of %s"},
    {40703, "Recording the steps done to %s."},
    {40704, "Recording stopped; Save Steps As writes the steps recorded."},
    {40705, "The steps recorded last are not saved. Discard them and record anew?"},
    {40706, "%s steps replayed."},
    {40707, "Steps replayed; %s objects measured into the data worksheet."},
    {40708, "No steps have been recorded."},
    {40710, "Record every step done to the active image, to save as a pipeline file."},
    {40711, "Save the recorded steps as a pipeline file."},
    {40712, "Replay the steps of a pipeline file on the active image."},
    {41100, "Undo the last change to the active image."},
    {41101, "Redo the change undone last."},
    {41150, "This change is larger than the undo memory (UndoMemoryMB) and cannot be undone."},
};
// clang-format on

}  // namespace

const char* LookupString(int id) {
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const StringEntry& e, int v) { return e.id < v; });
    return (it != std::end(kStrings) && it->id == id) ? it->text : nullptr;
}

std::span<const StringEntry> StringTable() {
    return kStrings;
}

}  // namespace orvel
