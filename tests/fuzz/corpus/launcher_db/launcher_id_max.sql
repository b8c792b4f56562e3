CREATE TABLE favorites (_id INTEGER PRIMARY KEY, title TEXT, intent TEXT, container INTEGER, screen INTEGER, cellX INTEGER, cellY INTEGER, itemType INTEGER);
INSERT INTO favorites VALUES (9223372036854775807, 'Last', '#Intent;end', -100, 0, 0, 0, 0);
