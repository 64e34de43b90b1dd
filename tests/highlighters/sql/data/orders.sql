/*
 * Orders schema: customers, orders and their lines, with a trigger that keeps the
 * order total up to date and a few reports.
 */
CREATE TABLE customers (
    id          INTEGER NOT NULL PRIMARY KEY,
    name        VARCHAR(120) NOT NULL,
    email       VARCHAR(200),          -- may be null for walk-in customers
    created     TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    credit      DECIMAL(12, 2) DEFAULT 0
);

CREATE TABLE orders (
    id          INTEGER NOT NULL PRIMARY KEY,
    customer_id INTEGER NOT NULL REFERENCES customers (id),
    placed      DATE NOT NULL,
    status      CHAR(1) DEFAULT 'N' CHECK (status IN ('N', 'P', 'S', 'X')),
    total       NUMERIC(14, 2) DEFAULT 0
);

create table order_lines (
    order_id    integer not null references orders (id) on delete cascade,
    line_no     smallint not null,
    product     varchar(60) not null,
    quantity    integer default 1 check (quantity > 0),
    unit_price  numeric(10,2) not null,
    primary key (order_id, line_no)
);

CREATE UNIQUE INDEX customers_email ON customers (email);
CREATE INDEX orders_by_customer ON orders (customer_id, placed DESC);

-- Names with quotes inside: the doubled quote stays inside the string.
INSERT INTO customers (id, name, email) VALUES (1, 'O''Brien & Sons', 'ob@example.com');
INSERT INTO customers (id, name, email) VALUES (2, 'Müller GmbH', NULL);
INSERT INTO customers VALUES (3, "quoted name", 'x@example.org', '2024-01-31 10:15:00', 250.75);

INSERT INTO orders (id, customer_id, placed, status) VALUES
    (100, 1, '2024-02-01', 'N'),
    (101, 1, '2024-02-03', 'P'),
    (102, 2, '2024-02-10', 'S');

INSERT INTO order_lines VALUES (100, 1, 'Widget', 3, 9.99);
INSERT INTO order_lines VALUES (100, 2, 'Gadget', 1, 24.50);
INSERT INTO order_lines VALUES (101, 1, 'Widget', 10, 9.49);

/* The total of an order, recomputed whenever a line changes. */
CREATE TRIGGER order_lines_total AFTER INSERT OR UPDATE OR DELETE ON order_lines
FOR EACH ROW
BEGIN
    UPDATE orders
       SET total = (SELECT SUM(quantity * unit_price)
                      FROM order_lines
                     WHERE order_lines.order_id = orders.id)
     WHERE id = NEW.order_id;
END;

-- Reports
SELECT c.name, COUNT(o.id) AS orders, SUM(o.total) AS revenue
  FROM customers c
  LEFT OUTER JOIN orders o ON o.customer_id = c.id
 WHERE o.placed BETWEEN '2024-01-01' AND '2024-12-31'
 GROUP BY c.name
HAVING SUM(o.total) > 100
 ORDER BY revenue DESC, c.name;

select distinct product from order_lines where unit_price*quantity>=50 order by 1;

SELECT id, total-credit AS balance, (total + 5) / 2 AS half, -total AS negated
  FROM orders, customers
 WHERE customers.id = orders.customer_id AND NOT EXISTS
       (SELECT 1 FROM order_lines l WHERE l.order_id = orders.id AND l.quantity < 2);

SELECT a[1], a[2:3], 2^10 AS kilo, 'text' || name FROM arrays;

UPDATE customers SET credit = credit + 10.5 WHERE id IN (1, 2) /* bonus */ AND credit < 1000;
DELETE FROM orders WHERE status = 'X' AND placed < DATE '2023-01-01';

/* A comment that
   spans several lines, with SELECT and 42 inside,
   and ends here */ SELECT 42 FROM dual;

GRANT SELECT, INSERT ON orders TO clerk;
REVOKE DELETE ON customers FROM clerk;
ALTER TABLE customers ADD COLUMN phone VARCHAR(30);
DROP VIEW IF EXISTS old_report;
CREATE VIEW open_orders AS SELECT * FROM orders WHERE status <> 'S';
COMMIT WORK;
