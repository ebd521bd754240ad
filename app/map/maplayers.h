// The map layers, called by the paint pipeline (mappaint.cpp) in this order
// when their toggles say so. Each draws onto CANVAS with the scene's view,
// colours and toggles, and leaves the pen, brush and font as it found them.
#pragma once

class QPainter;
struct MapScene;

void DrawCC(MapScene& scene, QPainter& canvas);            // control centres
void DrawAirportZones(MapScene& scene, QPainter& canvas);
void DrawVor(MapScene& scene, QPainter& canvas);
void DrawAtis(MapScene& scene, QPainter& canvas);
void DrawNdb(MapScene& scene, QPainter& canvas);
void DrawMarkers(MapScene& scene, QPainter& canvas, int type);  // 5, 6, 7
void DrawFlightPlan(MapScene& scene, QPainter& canvas);
void DrawAirports(MapScene& scene, QPainter& canvas);      // runways and names
void DrawJroutes(MapScene& scene, QPainter& canvas);
void DrawVAwys(MapScene& scene, QPainter& canvas);
void DrawIls(MapScene& scene, QPainter& canvas);
void DrawGps(MapScene& scene, QPainter& canvas);           // fixes
void DrawMaps(MapScene& scene, QPainter& canvas);          // coastlines
void reDrawgrid(MapScene& scene, QPainter& canvas);
void DrawFlightPath(MapScene& scene, QPainter& canvas);    // imported track
