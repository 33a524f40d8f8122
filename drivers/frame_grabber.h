/* The contract between Orvel and a frame-grabber driver.
 *
 * A driver is a shared library in the program's driver folder that exports the functions
 * below with C linkage. Nothing of the host's toolkit or of C++ crosses this boundary, so a
 * driver can be written in plain C. Every function returns a status: 0 on success, any other
 * value on failure (FGWinLive may also return FG_SHOW_LIVE_YOURSELF).
 *
 * Calls come from one host thread at a time, but not always the same thread: the host runs
 * FGGrabFrame and FGFrameToDib on a worker thread during live video so that a stuck camera
 * cannot freeze the program. Every other call comes from the user-interface thread.
 */
#ifndef ORVEL_FRAME_GRABBER_H
#define ORVEL_FRAME_GRABBER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define FG_EXPORT __attribute__((visibility("default")))
#else
#define FG_EXPORT
#endif

/* Status values. */
#define FG_OK 0
/* FGWinLive: the board cannot show live video itself; the host grabs and shows frames. */
#define FG_SHOW_LIVE_YOURSELF 25204

/* FGGet items. */
#define FG_ITEM_CAPABILITY 4     /* 0 monochrome only, 1 colour only, 2 either */
#define FG_ITEM_FRAME_INTERVAL 5 /* microseconds between frames of live video (optional) */

/* Sizes. */
#define FG_BOARD_NAME_CHARS 34    /* FGGetBoardName's buffer, with the terminating zero */
#define FG_TEXT_SETTING_CHARS 256 /* the most bytes a text setting holds */

/* Indexes of the settings a driver may read and write through the host table. */
#define FG_SETTING_NUM_SCREENS 55 /* numeric: 1 live in a window, 2 board's own monitor */
#define FG_SETTING_HRES 56        /* numeric */
#define FG_SETTING_BOARD 4        /* text: the driver's library name */
#define FG_SETTING_BUFFER 5       /* text */
#define FG_SETTING_PORT 6         /* text */
#define FG_SETTING_VIDEO_STANDARD 7
#define FG_SETTING_SIGNAL_QUALITY 8
#define FG_SETTING_SIGNAL_TYPE 9

/* What the host offers a driver: access to the program's settings by index. The host checks
 * every index and length; a call that returns non-zero changed nothing. The settings belong
 * to the user-interface thread: call these only from calls made on it, never from
 * FGGrabFrame or FGFrameToDib. */
typedef struct FGHost {
    uint32_t size; /* sizeof(FGHost) as the host was built; later hosts only append */
    void* context; /* passed back unchanged to every callback */
    /* Numeric setting `index` into *value. */
    int (*getNumeric)(void* context, int index, int16_t* value);
    /* Stores `value` as numeric setting `index` (a value outside its range is refused). */
    int (*setNumeric)(void* context, int index, int16_t value);
    /* Text setting `index` into `buffer` (at most size - 1 bytes and a terminating zero). */
    int (*getText)(void* context, int index, char* buffer, size_t size);
    /* Stores the zero-terminated `text` (at most FG_TEXT_SETTING_CHARS bytes are read). */
    int (*setText)(void* context, int index, const char* text);
    /* The host's parent window for a driver's own dialog: for drivers built with the same
     * toolkit as the host it is that toolkit's widget; others ignore it. May be null. */
    void* parentWindow;
} FGHost;

/* A frame handed over by FGFrameToDib: a packed device-independent bitmap (the 40-byte
 * BITMAPINFOHEADER, the colour table, then the rows bottom-up, each padded to 4 bytes) of
 * 8 bits (a table of biClrUsed entries, 256 when 0; a grey ramp for grey frames) or 24 bits
 * (B, G, R, no table), uncompressed. `size` is exactly the bytes of header, table and rows;
 * a frame whose header disagrees is refused as a failed grab. The bytes stay the driver's
 * and stay valid until the next call into the driver; the host copies them before use. */
typedef struct FGFrame {
    const uint8_t* data;
    size_t size;
} FGFrame;

/* The library's version: high 16 bits major, low 16 bits minor; the text (at most 255
 * characters and a zero) goes into `text`. The host needs major 0, minor 2 or later. */
typedef uint32_t (*FGIdentifyVersionFn)(char* text, int reserved1, int reserved2);

typedef int (*FGInitFn)(int reserved, const FGHost* host);
typedef int (*FGShutDownFn)(int reserved1, int reserved2);
typedef int (*FGGetBoardNameFn)(char* name /* FG_BOARD_NAME_CHARS bytes */);
typedef int (*FGColorModeFn)(int reserved1, int reserved2);
typedef int (*FGMonoModeFn)(int reserved1, int reserved2);
typedef int (*FGFrameToDibFn)(FGFrame* frame);
typedef int (*FGLiveFn)(int reserved1, int reserved2);
typedef int (*FGWinLiveFn)(int reserved, uintptr_t window);
typedef int (*FGGrabFrameFn)(int reserved1, int reserved2);
typedef int (*FGPutFn)(int item, int32_t value);
typedef int (*FGGetFn)(int item, int32_t* value);
typedef int (*FGSetupFn)(int reserved, const FGHost* host);

#ifdef FG_DRIVER_BUILD
FG_EXPORT uint32_t IdentifyDLLVersion(char* text, int reserved1, int reserved2);
FG_EXPORT int FGInit(int reserved, const FGHost* host);
FG_EXPORT int FGShutDown(int reserved1, int reserved2);
FG_EXPORT int FGGetBoardName(char* name);
FG_EXPORT int FGColorMode(int reserved1, int reserved2);
FG_EXPORT int FGMonoMode(int reserved1, int reserved2);
FG_EXPORT int FGFrameToDib(FGFrame* frame);
FG_EXPORT int FGLive(int reserved1, int reserved2);
FG_EXPORT int FGWinLive(int reserved, uintptr_t window);
FG_EXPORT int FGGrabFrame(int reserved1, int reserved2);
FG_EXPORT int FGPut(int item, int32_t value);
FG_EXPORT int FGGet(int item, int32_t* value);
FG_EXPORT int FGSetup(int reserved, const FGHost* host);
#endif

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_FRAME_GRABBER_H */
