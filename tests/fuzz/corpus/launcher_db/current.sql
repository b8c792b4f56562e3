CREATE TABLE favorites (_id INTEGER PRIMARY KEY,title TEXT,intent TEXT,container INTEGER,screen INTEGER,cellX INTEGER,cellY INTEGER,spanX INTEGER,spanY INTEGER,itemType INTEGER,appWidgetId INTEGER NOT NULL DEFAULT -1,isShortcut INTEGER,iconType INTEGER,iconPackage TEXT,iconResource TEXT,icon BLOB,uri TEXT,displayMode INTEGER);
INSERT INTO favorites(_id,title,intent,container,screen,cellX,cellY,itemType,iconType,icon) VALUES (1,'Copy','#Intent;component=com.example.copy/.Main;end',-100,0,0,0,0,0,x'89504E470D0A1A0A0000000D494844520000000200000002080600000072B60D24000000164944415478DA63F8CFC0F01F081B1840342727E77F00373105977651CB7E0000000049454E44AE426082');
INSERT INTO favorites(_id,title,intent,container,screen,cellX,cellY,itemType) VALUES (2,'Web','http://dealer.example/#Intent;end',-100,0,1,0,1);
INSERT INTO favorites(_id,title,container,screen,cellX,cellY,itemType) VALUES (10,'Tools',-100,1,0,0,2);
INSERT INTO favorites(_id,title,intent,container,itemType) VALUES (11,'Inside','#Intent;component=com.example.in/.Main;end',10,0);
INSERT INTO favorites(_id,title,container,screen,cellX,cellY,spanX,spanY,itemType,appWidgetId) VALUES (20,'c.clock,c.clock.W',NULL,2,0,0,2,1,4,3);
INSERT INTO favorites(_id,title,intent,container,itemType) VALUES (30,'Docked','#Intent;end',-101,0);
