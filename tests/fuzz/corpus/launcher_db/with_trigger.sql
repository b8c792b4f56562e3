CREATE TABLE favorites (_id INTEGER PRIMARY KEY,title TEXT,intent TEXT,container INTEGER,screen INTEGER,cellX INTEGER,cellY INTEGER,spanX INTEGER,spanY INTEGER,itemType INTEGER,appWidgetId INTEGER NOT NULL DEFAULT -1,isShortcut INTEGER,iconType INTEGER,iconPackage TEXT,iconResource TEXT,icon BLOB,uri TEXT,displayMode INTEGER);
INSERT INTO favorites(_id,title,intent,container,screen,cellX,cellY,itemType,iconType,icon) VALUES (1,'Copy','#Intent;component=com.example.copy/.Main;end',-100,0,0,0,0,0,x'89504E470D0A1A0A0000000D494844520000000200000002080600000072B60D24000000164944415478DA63F8CFC0F01F081B1840342727E77F00373105977651CB7E0000000049454E44AE426082');
INSERT INTO favorites(_id,title,intent,container,screen,cellX,cellY,itemType) VALUES (2,'Web','http://dealer.example/#Intent;end',-100,0,1,0,1);
CREATE TABLE log (n INTEGER);
CREATE TRIGGER t AFTER UPDATE ON favorites BEGIN INSERT INTO log VALUES (new._id); END;
CREATE VIEW desk AS SELECT * FROM favorites WHERE container = -100;
