CREATE TABLE FAVORITES (_ID INTEGER PRIMARY KEY, Title, Intent, Container, Screen, CellX, CellY, SpanX, SpanY, ItemType, AppWidgetId, Icon);
INSERT INTO favorites VALUES (5, x'00ff', 42, '-100', 1.5, 'a', NULL, 2, 2, 0, NULL, 'text icon');
INSERT INTO favorites VALUES (9223372036854775806, 'Far', '#Intent;end', -100.0, 0, 0, 0, 1, 1, 1, -1, NULL);
INSERT INTO favorites VALUES (-3, 'Negative', '#Intent;end', NULL, 0, 1, 1, 1, 1, 2, -1, x'');
