// The product's live view for the programs that open the editor window without the plug-in's entry
// point (the editor tests, the end-to-end tests, the editor window benchmarks). ProductSketchMaker.cpp
// installs TNW0002RivetSketch::make as the editor's live view maker while the program starts (a
// static initialiser: link the source as an object, `halden_product_sketch_maker`, or compile it in).
// editorTestDisplayAvailable() calls the check below, so a program that opens the editor and lacks
// the source does not link, and one whose maker was replaced fails instead of running without meters.
//
// Threads: the installation runs before main; the check on the message thread.
#pragma once

/// Whether the editor's live view maker is the product's.
bool productSketchMakerInstalled();
